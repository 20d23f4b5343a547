// Renders the real main window, as a fresh start shows it, into a PNG for the documentation;
// with --window NAME one of its windows (found by objectName) instead, shown as its button
// would show it, and with --tab N the tab N of that window's first tab widget.
// With --feed HEX the bus is opened on the virtual wall and the bytes sent there first, as the
// action --cause TEXT names (--cause-zh TEXT in Chinese); --feed may come several times. The
// window's audit log is kept as the program keeps it, so each fed action leaves its row;
// --administrator logs in first. With --user NAME that user exists (an administrator with a
// random password), as once users have been added. With --schedule FILE that file is the data
// directory's schedule.ics, and the ways in from outside run (the schedule among them). With
// --mqtt PORT the settings name the MQTT broker on that port of this machine (for the walls
// window), and the picture waits until the window has heard the broker.
// Usage: tessara-screenshot OUTPUT.png [--chinese] [--administrator] [--user NAME]
//        [--window NAME [--tab N]] [--feed HEX [--cause TEXT [--cause-zh TEXT]]]...
//        [--schedule FILE] [--mqtt PORT]

#include "core/link/decoder.h"
#include "core/session/session.h"
#include "gui/app/defaultlogo.h"
#include "gui/app/mainwindowui.h"
#include "gui/app/unitmain.h"

#include "core/files/datadir.h"
#include "core/users/userstore.h"
#include "core/users/windowaudit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: tessara-screenshot OUTPUT.png [--chinese] [--window NAME [--tab N]]\n";
        return 2;
    }
    QTemporaryDir dataDir;
    // A first start, with our own logo, in the language asked for.
    if (!tessara::gui::provideDefaultLogo(tessara::files::DataDir(dataDir.path())))
        return 1;
    QFile settings(dataDir.filePath(QStringLiteral("MWS_Cfg.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Normal]\r\nLanguage_Select=");
    settings.write(args.contains(QStringLiteral("--chinese")) ? "0" : "1");
    settings.write("\r\n");
    const qsizetype mqtt = args.indexOf(QStringLiteral("--mqtt"));
    if (mqtt > 0 && mqtt + 1 < args.size())
        settings.write("[Mqtt]\r\nHost=127.0.0.1\r\nPort=" + args.at(mqtt + 1).toLatin1() + "\r\n");
    settings.close();
    if (const qsizetype at = args.indexOf(QStringLiteral("--user")); at > 0 && at + 1 < args.size()) {
        const tessara::files::DataDir data(dataDir.path());
        tessara::files::Settings stored(data.settingsFile());
        stored.load();
        tessara::users::UserStore users(data, stored);
        QString problem;
        // Never logged in with: a password nobody knows.
        const QString password = QUuid::createUuid().toString(QUuid::Id128);
        if (!users.accounts().addUser(args.at(at + 1), tessara::users::Role::Administrator, password, &problem)) {
            QTextStream(stderr) << "tessara-screenshot: cannot add the user: " << problem << "\n";
            return 1;
        }
    }
    const qsizetype schedule = args.indexOf(QStringLiteral("--schedule"));
    if (schedule > 0
        && (schedule + 1 >= args.size()
            || !QFile::copy(args.at(schedule + 1), dataDir.filePath(QStringLiteral("schedule.ics"))))) {
        QTextStream(stderr) << "tessara-screenshot: cannot take the schedule\n";
        return 1;
    }

    tessara::session::Session session(dataDir.path());
    session.load();
    tessara::users::UserStore store(tessara::files::DataDir(dataDir.path()), session.settings());
    tessara::users::WindowAudit audit(session, store.audit());
    session.setAdministrator(args.contains(QStringLiteral("--administrator")));
    tessara::gui::TFormMain window(session);
    window.resize(tessara::gui::kDesignedWindowSize); // as on a screen with room, whatever this one is
    window.show();
    if (schedule > 0)
        window.startControl();
    const qsizetype windowAt = args.indexOf(QStringLiteral("--window"));
    if (windowAt > 0)
        window.openEveryWindow(); // they are built on their first opening, and so see the feed
    // Each --feed HEX is one action (named by the --cause TEXT after it), a command per frame.
    for (qsizetype at = args.indexOf(QStringLiteral("--feed")); at > 0 && at + 1 < args.size();
         at = args.indexOf(QStringLiteral("--feed"), at + 2)) {
        const auto& bus = session.port(tessara::link::PortRole::Bus);
        for (const auto& entry : session.portTable().entries()) {
            if (entry.device == tessara::link::kVirtualDevice && !bus.isVirtual())
                session.openPort(tessara::link::PortRole::Bus, entry.comNumber, 9600);
        }
        while (session.isOpening(tessara::link::PortRole::Bus)) // a port opens on a thread of its own
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const auto bytes = tessara::link::parseHex(args.at(at + 1).toStdString());
        if (!bus.isVirtual() || !bytes) {
            QTextStream(stderr) << "tessara-screenshot: cannot feed the virtual wall\n";
            return 1;
        }
        tessara::link::Plan plan;
        for (tessara::link::Decoded& frame : tessara::link::decodeBus(*bytes))
            plan.steps.emplace_back(tessara::link::PortRole::Bus, std::move(frame.bytes));
        const bool named = at + 3 < args.size() && args.at(at + 2) == QStringLiteral("--cause");
        const bool namedInChinese = named && at + 5 < args.size() && args.at(at + 4) == QStringLiteral("--cause-zh");
        const QString english = named ? args.at(at + 3) : QString();
        session.submit(std::move(plan), tessara::session::Cause(namedInChinese ? args.at(at + 5) : english, english));
    }
    // What was fed has gone out and been told (the monitor's lines, the audit rows) before the
    // window opens.
    QElapsedTimer waited;
    waited.start();
    while ((session.runner().isBusy() || waited.elapsed() < 200) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QWidget* shot = &window;
    if (windowAt > 0 && windowAt + 1 < args.size()) {
        shot = window.findChild<QWidget*>(args.at(windowAt + 1));
        if (!shot) {
            QTextStream(stderr) << "tessara-screenshot: no window " << args.at(windowAt + 1) << "\n";
            return 1;
        }
        shot->show();
        if (const qsizetype tab = args.indexOf(QStringLiteral("--tab")); tab > 0 && tab + 1 < args.size()) {
            if (auto* tabs = shot->findChild<QTabWidget*>())
                tabs->setCurrentIndex(args.at(tab + 1).toInt());
        }
    }
    QTimer::singleShot(mqtt > 0 ? 2000 : 300, &app, [&] {
        const bool saved = shot->grab().save(args.at(1));
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
