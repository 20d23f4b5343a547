// Every text the page shows, English and Chinese side by side. %1, %2 ... are filled in by t().

const table = {
    title: ['Tessara wall', 'Tessara 拼接墙'],
    language: ['Language', '语言'],
    loginHeading: ['Log in', '登录'],
    userName: ['User name', '用户名'],
    password: ['Password', '密码'],
    logIn: ['Log in', '登录'],
    logOut: ['Log out', '退出登录'],
    loggingIn: ['Logging in…', '正在登录…'],
    loggedInAs: ['%1 (%2)', '%1（%2）'],
    roleViewer: ['viewer', '查看者'],
    roleOperator: ['operator', '操作员'],
    roleAdministrator: ['administrator', '管理员'],
    sessionEnded: ['The login has expired: log in again.', '登录已过期，请重新登录。'],
    wall: ['Wall', '幕墙'],
    wallSize: ['%1 rows × %2 columns', '%1 行 × %2 列'],
    panel: ['Panel %1,%2', '单元 %1,%2'],
    block: ['Merged block %1,%2 to %3,%4', '拼接块 %1,%2 至 %3,%4'],
    selected: ['selected', '已选中'],
    powerOn: ['on', '开机'],
    powerOff: ['off', '关机'],
    powerUnknown: ['power unknown', '电源未知'],
    frozen: ['frozen', '静止'],
    noSource: ['no source', '无信源'],
    notSent: ['not sent: %1', '未发送：%1'],
    selection: ['Selection: %1,%2 to %3,%4', '选择：%1,%2 至 %3,%4'],
    selectAll: ['Whole wall', '整个幕墙'],
    commands: ['Commands', '命令'],
    messages: ['What happened', '执行结果'],
    source: ['Input source', '输入信源'],
    matrixInput: ['Matrix input (optional)', '矩阵输入通道（可选）'],
    merge: ['Merge', '拼接'],
    unmerge: ['Unmerge', '单元显示'],
    setSource: ['Set source', '切换信源'],
    screenOn: ['Power on', '开机'],
    screenOff: ['Power off', '关机'],
    scenes: ['Scenes', '场景'],
    sceneName: ['Scene %1', '场景 %1'],
    sceneEmpty: ['empty', '空'],
    recall: ['Recall', '调用'],
    recallScene: ['Recall scene %1', '调用场景 %1'],
    save: ['Save', '保存'],
    saveScene: ['Save scene %1', '保存场景 %1'],
    queue: ['Queue', '队列'],
    queueIdle: ['Nothing is being sent.', '没有正在发送的命令。'],
    queueRunning: ['%1: %2 of %3 sent', '%1：已发送 %2 / %3'],
    queueWaiting: ['%1 more waiting', '另有 %1 项等待'],
    progress: ['Progress of what is being sent', '发送进度'],
    stop: ['Stop', '停止'],
    live: ['Live', '实时'],
    offline: ['Connecting…', '正在连接…'],
    portOpen: ['Bus port open', '总线串口已打开'],
    portClosed: ['Bus port closed', '总线串口已关闭'],
    queued: ['%1: %2 queued', '%1：%2已排队'],
    commandCount: ['%1 commands', '%1 条命令'],
    oneCommand: ['1 command', '1 条命令'],
    done: ['%1: %2 sent', '%1：%2已全部发送'],
    partlySent: ['%1: %2 of %3 not sent (%4)', '%1：%3中 %2 条未发送（%4）'],
    stopped: ['Stopped.', '已停止。'],
    sceneSaved: ['Scene %1 saved', '场景 %1 已保存'],
    scheduleFired: ['Schedule: %1', '定时任务：%1'],
    failed: ['%1 failed: %2', '%1 失败：%2'],
    unreachable: ['The program does not answer.', '程序没有响应。'],
};

let language = 'en';

export function setLanguage(code)
{
    language = code === 'zh' ? 'zh' : 'en';
}

export function currentLanguage()
{
    return language;
}

export function t(key, ...args)
{
    const pair = table[key];
    if (!pair)
        return key;
    return args.reduce((text, arg, i) => text.replaceAll(`%${i + 1}`, String(arg)), pair[language === 'zh' ? 1 : 0]);
}

// Applies the texts to every element that names one: data-text (its content), data-label (its
// accessible name) and data-placeholder.
// "1 command", "5 commands".
export function commandCount(count)
{
    return count === 1 ? t('oneCommand') : t('commandCount', count);
}

export function applyTexts(root)
{
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : 'en';
    for (const element of root.querySelectorAll('[data-text]'))
        element.textContent = t(element.dataset.text);
    for (const element of root.querySelectorAll('[data-label]'))
        element.setAttribute('aria-label', t(element.dataset.label));
    document.title = t('title');
}
