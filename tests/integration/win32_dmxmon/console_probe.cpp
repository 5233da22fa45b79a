// dmx_console_probe DMXMON ADDRESS PORT ERRORS: dmxmon.exe's live view in a console of this
// program's own, as a person at a Windows console sees and drives it. It makes the console
// (80x24), starts DMXMON listen --address ADDRESS --port PORT in it (standard error to the file
// ERRORS, in the second run ERRORS.ctrl-c),
// sends it a frame and a malformed datagram, types keys into the console's input, resizes it
// and reads the screen back after each step. Standard output gets, for each step, the screen as
// "| " lines under "screen NAME", the attributes of a few cells as "attributes NAME ROW COLUMN
// HEX", and "exit STATUS" once dmxmon has ended (after q, then after Ctrl-C in a second run).
// The test beside it judges them. Exit status 0 when every step could be made, 1 otherwise.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDeadlineMs = 30000;

HANDLE Output() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE Input() {
  return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

bool Resize(HANDLE out, SHORT columns, SHORT rows) {
  // The window may not be larger than the buffer at any moment: first the smallest window. The
  // console announces a change of the buffer only, so the buffer gets its size last, once the
  // window has its own: a program that reads the size at the announcement sees the new one.
  SMALL_RECT tiny{0, 0, 0, 0};
  SetConsoleWindowInfo(out, TRUE, &tiny);
  const SHORT wider = static_cast<SHORT>(columns + 1);
  const SHORT taller = static_cast<SHORT>(rows + 1);
  if (SetConsoleScreenBufferSize(out, {wider, taller}) == 0) return false;
  SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  if (SetConsoleWindowInfo(out, TRUE, &window) == 0) return false;
  return SetConsoleScreenBufferSize(out, {columns, rows}) != 0;
}

struct Screen {
  std::vector<std::string> lines;
  std::vector<std::vector<WORD>> attributes;
};

Screen Read(HANDLE out) {
  Screen screen;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(out, &info) == 0) return screen;
  const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns * rows));
  SMALL_RECT region = info.srWindow;
  if (ReadConsoleOutputW(out, cells.data(), {columns, rows}, {0, 0}, &region) == 0) return screen;
  for (SHORT row = 0; row < rows; ++row) {
    std::string line;
    std::vector<WORD> attributes;
    for (SHORT column = 0; column < columns; ++column) {
      const CHAR_INFO& cell = cells[static_cast<std::size_t>(row * columns + column)];
      const WCHAR c = cell.Char.UnicodeChar;
      line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
      attributes.push_back(cell.Attributes);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    screen.lines.push_back(line);
    screen.attributes.push_back(attributes);
  }
  return screen;
}

bool Shows(const Screen& screen, const char* text) {
  for (const auto& line : screen.lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The screen once it shows `text`, or after the deadline.
Screen WaitFor(HANDLE out, const char* text) {
  const ULONGLONG end = GetTickCount64() + kDeadlineMs;
  for (;;) {
    Screen screen = Read(out);
    if (Shows(screen, text) || GetTickCount64() > end) return screen;
    Sleep(20);
  }
}

void Print(const char* name, const Screen& screen) {
  std::printf("screen %s\n", name);
  for (const auto& line : screen.lines) std::printf("| %s\n", line.c_str());
}

void PrintAttributes(const char* name, const Screen& screen, std::size_t row, std::size_t column) {
  if (row < screen.attributes.size() && column < screen.attributes[row].size()) {
    std::printf("attributes %s %zu %zu %04X\n", name, row, column, screen.attributes[row][column]);
  }
}

// A key pressed and let go, as the console records it.
void Type(HANDLE in, WORD virtualKey, wchar_t character) {
  INPUT_RECORD records[2] = {};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    key.uChar.UnicodeChar = character;
  }
  DWORD written = 0;
  WriteConsoleInputW(in, records, 2, &written);
}

bool Send(const char* address, unsigned short port, const std::vector<unsigned char>& datagram) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  const bool sent =
      sendto(s, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()),
             0, reinterpret_cast<const sockaddr*>(&to), sizeof to) != SOCKET_ERROR;
  closesocket(s);
  return sent;
}

std::vector<unsigned char> Frame() {
  std::vector<unsigned char> frame = {0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};
  for (int channel = 1; channel <= 512; ++channel) {
    frame.push_back(static_cast<unsigned char>(channel * 7 % 256));
  }
  return frame;
}

// dmxmon in this console, its standard error to `errors`.
PROCESS_INFORMATION Start(const wchar_t* dmxmon, const wchar_t* address, const wchar_t* port,
                          const wchar_t* errors, HANDLE in, HANDLE out) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE err = CreateFileW(errors, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetHandleInformation(in, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring command =
      std::wstring(L"\"") + dmxmon + L"\" listen --address " + address + L" --port " + port;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    std::printf("cannot start dmxmon (error %lu)\n", GetLastError());
  }
  CloseHandle(err);
  return process;
}

void Finish(PROCESS_INFORMATION& process) {
  if (process.hProcess == nullptr) return;
  DWORD status = 0;
  if (WaitForSingleObject(process.hProcess, kDeadlineMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("exit %lu\n", status);
  } else {
    std::printf("exit none: still running\n");
    TerminateProcess(process.hProcess, 9);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// The probe lives through the Ctrl-C it sends to the console; the handler is not inherited.
BOOL WINAPI KeepRunning(DWORD) {
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fputs("usage: dmx_console_probe DMXMON ADDRESS PORT ERRORS\n", stderr);
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::wcstoul(argv[3], nullptr, 10));
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  char address[64] = {};
  WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, address, sizeof address, nullptr, nullptr);
  WSADATA winsock{};
  WSAStartup(MAKEWORD(2, 2), &winsock);

  FreeConsole();
  if (AllocConsole() == 0) {
    std::printf("no console (error %lu)\n", GetLastError());
    return 1;
  }
  SetConsoleCtrlHandler(&KeepRunning, TRUE);
  HANDLE out = Output();
  HANDLE in = Input();
  if (!Resize(out, 80, 24)) {
    std::printf("cannot size the console (error %lu)\n", GetLastError());
    return 1;
  }

  PROCESS_INFORMATION monitor = Start(argv[1], argv[2], argv[3], argv[4], in, out);
  Print("started", WaitFor(out, "waiting for frames"));
  // The malformed datagram first and drawn: a level stands out only in the drawing after the
  // frame that changed it, which the two might otherwise each get one of on a busy machine.
  Send(address, port, {'E', 'S', 'P', 'P', 1});
  WaitFor(out, "frames 0  malformed 1");
  Send(address, port, Frame());
  Screen received = WaitFor(out, "frames 1  malformed 1");
  Print("received", received);
  PrintAttributes("plain", received, 0, 0);
  PrintAttributes("changed", received, 3, 6);  // channel 1, changed since the last drawing

  Type(in, VK_NEXT, 0);
  Print("paged", WaitFor(out, "channels 257-512"));
  Type(in, 'H', L'h');
  Print("hex", WaitFor(out, "levels hexadecimal"));
  Resize(out, 132, 50);
  Print("resized", WaitFor(out, "channels 1-512"));
  Type(in, 'Q', L'q');
  Finish(monitor);
  Print("quit", Read(out));

  // Ctrl-C, as the console sends it to every program attached to it.
  Resize(out, 80, 24);
  const std::wstring stopped = std::wstring(argv[4]) + L".ctrl-c";
  monitor = Start(argv[1], argv[2], argv[3], stopped.c_str(), in, out);
  WaitFor(out, "waiting for frames");
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  Finish(monitor);
  return 0;
}
