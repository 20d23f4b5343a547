#!/usr/bin/env python3
"""Writes the fixture files of the file tests. Run from this folder; the outputs are checked in.

The files are built here byte by byte, independently of the program's own encoders, so the
tests compare the program against the file formats rather than against itself.
"""
import struct

# ---- MWS_Cfg.ini as the Windows version leaves it: GBK text, CR LF line ends, hand-edited
# with comments, blank lines, spacing and keys the program does not know. scene2 holds bytes
# that are not GBK (0x81 0x20, 0xFF).
INI_LINES = [
    "; Tessara 配置文件, edited by hand",
    "[Normal]",
    "Port=5",
    "AvMatrix_Port=4",
    "AV_MATRIX_ID=300",
    "  Source_Select = 2  ",
    "InputID=abc",
    "Merge_Mode_Select=2",
    "BaudRate=0x10",
    "Timer_Enabled=1",
    "Timer_PowerOn_H=7",
    "Timer_PowerOn_M=75",
    "Product_Type=1",
    "MATRIX_INPUT_NO=2000",
    "SceneID=40",
    "Language_Select=0",
    "Matrix_delay_time=+4",
    "Title=大屏控制系统",
    "Title_English=Lobby Wall",
    "scene1=会议室",
    b"scene2=\x81\x20\xffab",
    "PORT=9",
    "Vendor_Key=keep me",
    "Password=123456",
    "",
    "; matrix outputs",
    "[matrix OUT]",
    "Matrix_AV_Output1=7",
    "Matrix_AV_Output2=70000",
    "Matrix_VGA_Output3=-2",
    "",
    "[Vendor Extras]",
    "Colour=蓝色",
    "Flags = 3",
    "",
    "[MatrixRoll3]",
    "Enable=1",
    "counter=12",
    "SubRoll_In0=5",
    "SubRoll_In99=17",
    "",
    "[MatrixRoll]",
    "Roll_Time_Interval=15",
    "",
    "[MatrixInput_Name]",
    "MatrixInput_Name_0=摄像机1",
    "MatrixInput_Name_1=*#",
    "MatrixInput_Name_1023=最后一路",
    "",
    "[SenceRoll]",
    "SenceList=5",
    "SenceRollInternal=abc",
    "",
    "[Ports]",
    "COM3=/dev/ttyUSB0",
    "COM7 = /tmp/tessara-test-pty",
    "",
    "; end of file",
]


def ini_bytes():
    out = b""
    for line in INI_LINES:
        out += (line if isinstance(line, bytes) else line.encode("gbk")) + b"\r\n"
    return out


# ---- The same settings saved by Windows Notepad as "Unicode", "Unicode big endian" and
# "UTF-8": the mark, then the text with CR LF (the bytes that were not GBK became U+FFFD).
def ini_text():
    return "".join((line.decode("gbk", "replace") if isinstance(line, bytes) else line) + "\r\n"
                   for line in INI_LINES)


# ---- tessara.senses
HEADER = b"DMQX" + struct.pack("<I", 16) + bytes([1, 17]) + bytes(6)
SLOT_SIZE = 3616
STORE_SIZE = 16 + 17 * SLOT_SIZE


def slot(name, rows, columns, cells, link):
    """cells: {(row, column): (source code, matrix input)}; link: the 16-byte matrix part as a tuple."""
    data = bytearray(SLOT_SIZE)
    encoded = name.encode("gbk")
    data[0:len(encoded)] = encoded
    data[12] = rows
    data[13] = columns
    for (r, c), (code, matrix_input) in cells.items():
        at = 16 + r * 128 + c * 8
        data[at] = code
        data[at + 4:at + 8] = struct.pack("<i", matrix_input)
    matrix_input, linkage, mixed, delay, types, ids, reserved = link
    data[3600:3616] = struct.pack("<iBBB3B3B3B", matrix_input, linkage, mixed, delay, *types, *ids, *reserved)
    return bytes(data)


LOBBY = slot("大厅", 2, 3,
             {(0, 0): (8, 1), (0, 1): (9, 2), (0, 2): (6, 3), (1, 0): (10, 0), (1, 1): (11, 1024), (1, 2): (16, -1),
              (15, 15): (13, 77)},
             (3, 1, 0, 4, (3, 5, 7), (44, 2, 1), (0xAA, 0xBB, 0xCC)))
DAMAGED = slot("broken", 200, 3, {(0, 0): (8, 1)}, (1, 0, 0, 0, (3, 3, 3), (3, 3, 3), (0, 0, 0)))


def store(slots, header=HEADER):
    data = bytearray(header + bytes(STORE_SIZE - 16))
    for n, content in slots.items():
        at = 16 + (n - 1) * SLOT_SIZE
        data[at:at + SLOT_SIZE] = content
    return bytes(data)


# ---- Settings files that once broke the line editor. A fuzzer's find: eight NULs, then a
# section line split by a stray CR, keys, and a lone "[" followed by NULs and another "[".
BROKEN_SECTION_INI = bytes(8) + bytes.fromhex(
    "5b4e6f726d616c0d5d0a506f72743d330d0a7363656e65313d6162630d0a"
    "5b0000005b4e6f5f4f75747075743d350d0a")

FILES = {
    "MWS_Cfg.ini": ini_bytes(),
    "lobby-slot.bin": LOBBY,
    "scenes-short.senses": store({1: LOBBY})[:16 + SLOT_SIZE],
    "scenes-empty.senses": b"",
    "scenes-wrong-magic.senses": store({2: LOBBY}, header=b"QXDM" + bytes(12)),
    "scenes-rows-200.senses": store({4: DAMAGED, 5: LOBBY}),
    "broken-section.ini": BROKEN_SECTION_INI,
    "lone-bracket.ini": b"[",
    "MWS_Cfg-utf16le.ini": b"\xff\xfe" + ini_text().encode("utf-16-le"),
    "MWS_Cfg-utf16be.ini": b"\xfe\xff" + ini_text().encode("utf-16-be"),
    "MWS_Cfg-utf8.ini": b"\xef\xbb\xbf" + ini_text().encode("utf-8"),
}

if __name__ == "__main__":
    for name, content in FILES.items():
        with open(name, "wb") as f:
            f.write(content)
