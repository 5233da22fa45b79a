// Fake platform services for running a plug-in's core in a test: everything is recorded and
// every failure can be injected.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/runtime_error.h"
#include "platform/platform.h"

namespace dmx::test {

class FakeSettingsStore final : public platform::SettingsStore {
 public:
  using Address = std::tuple<std::string, std::string, std::string>;

  std::string Read(const std::string& application, const std::string& section,
                   const std::string& key, const std::string& defaultValue) override;
  void Save(const std::string& application, const std::string& section, const std::string& key,
            const std::string& value) override;

  std::map<Address, std::string> values;
  std::vector<std::string> log;  // "read KEY" / "save KEY=VALUE", in order
  std::optional<base::RuntimeError> failReads;
  std::optional<base::RuntimeError> failSaves;
};

class FakeUi final : public platform::UiService {
 public:
  struct Box {
    std::string text;
    std::string title;
    platform::MessageIcon icon;
  };

  void ShowMessageBox(const std::string& text, const std::string& title,
                      platform::MessageIcon icon) override;
  void ShowDialog(const platform::FormDescription& form, platform::DialogLogic& logic) override;

  std::vector<Box> boxes;
  // Runs while a box is up, as the event loop would run ticks and notifications.
  std::function<void(const Box&)> whileBoxShown;

  // Each close of a dialog applies the next edit first; with none left it closes unedited.
  // A refused close with no edit left ends the dialog (recorded as "abandoned").
  std::deque<std::function<void(platform::FormControls&)>> dialogEdits;
  std::vector<std::string> dialogLog;  // "shown CAPTION", "closed", "refused", "abandoned"
  // The controls as Load left them, for the last dialog shown.
  std::vector<std::string> loadedTexts;
  std::function<void(platform::FormControls&)> whileDialogShown;
};

class FakeUdpSocket final : public platform::UdpSocket {
 public:
  explicit FakeUdpSocket(ReceiveHandler handler) : handler_(std::move(handler)) {}

  void SetRemoteHost(const std::string& host) override;
  std::string RemoteHost() const override { return remoteHost; }
  std::int32_t State() const override;
  void Open() override;
  void Close() override;
  void Send(std::span<const std::uint8_t> datagram) override;
  std::size_t ReadDatagram(std::span<std::uint8_t> buffer) override;
  void SendToSender(std::span<const std::uint8_t> datagram) override;

  // Delivers a datagram as the system would: one notification with its byte count.
  void Deliver(const std::vector<std::uint8_t>& datagram);

  std::string remoteHost = "127.0.0.1";
  bool open = false;
  int opens = 0;
  int closes = 0;
  std::vector<std::vector<std::uint8_t>> sent;     // by Send, to the remote host
  std::vector<std::string> sentTo;                 // the remote host of each Send
  std::vector<std::vector<std::uint8_t>> replies;  // by SendToSender
  std::optional<base::RuntimeError> failState, failOpen, failClose, failSend, failSetRemoteHost;

 private:
  ReceiveHandler handler_;
  std::optional<std::vector<std::uint8_t>> pending_;
};

class FakeTimer final : public platform::PeriodicTimer {
 public:
  FakeTimer(std::uint32_t periodMilliseconds, std::function<void()> tick)
      : period(periodMilliseconds), onTick(std::move(tick)) {}
  void Start() override {
    running = true;
    ++starts;
  }
  void Stop() override {
    running = false;
    ++stops;
  }
  bool Running() const override { return running; }
  // A tick as the event loop delivers it: only while running.
  void Tick() {
    if (running) onTick();
  }

  std::uint32_t period;
  std::function<void()> onTick;
  bool running = false;
  int starts = 0;
  int stops = 0;
};

class FakeClock final : public platform::Clock {
 public:
  std::int64_t Counter() override;
  std::int64_t Frequency() override { return frequency; }
  void Sleep(std::uint32_t milliseconds) override;

  std::int64_t frequency = 1000000;  // one count per microsecond
  std::int64_t now = 0;
  std::int64_t stepPerRead = 1;  // the counter advances by this much at each read
  int reads = 0;
  std::vector<std::uint32_t> sleeps;
  std::vector<std::string>* events = nullptr;  // when set, reads and sleeps are logged here
};

class FakeLibrary final : public platform::OutsideLibrary {
 public:
  const std::string& FileName() const override { return name; }
  void* Bind(const std::string& function) override;
  void* TryBind(const std::string& function) override;
  std::string name;
  std::map<std::string, void*> functions;
  std::vector<std::string> binds;
  std::vector<std::string>* bindLog = nullptr;  // also gets "LIBRARY FUNCTION" for each bind
};

// Libraries go by the file names a Linux system gives them ("dlportio" is "libdlportio.so"),
// on every system the tests run on.
class FakeLibraries final : public platform::LibraryLoader {
 public:
  std::unique_ptr<platform::OutsideLibrary> TryLoad(const std::string& baseName,
                                                    platform::LibrarySearch search) override;
  // Libraries that exist, by file name, with their functions.
  std::map<std::string, std::map<std::string, void*>> available;
  // Libraries that the plug-in's folder has but that cannot be loaded, by file name.
  std::set<std::string> broken;
  std::vector<std::string> loads;  // every library looked for, by file name
  // The same, each with " plug-in folder only" when it was not to be looked for elsewhere.
  std::vector<std::string> searches;
  std::vector<std::string> binds;  // "LIBRARY FUNCTION", of every library loaded here
};

class FakeDrivers final : public platform::DeviceDrivers {
 public:
  struct Request {
    std::int32_t handle;
    std::uint32_t code;
    std::vector<std::uint8_t> input;
    std::size_t outputSize;
  };

  struct OpenCall {
    std::string name;
    std::uint32_t access;
    std::uint32_t share;
  };

  std::int32_t Open(const std::string& name, std::uint32_t access, std::uint32_t share) override;
  bool Control(std::int32_t handle, std::uint32_t code, std::span<std::uint8_t> input,
               std::span<std::uint8_t> output, std::uint32_t& bytesReturned) override;
  bool Close(std::int32_t handle) override;

  // Drivers that open, by name, with the handle they give.
  std::map<std::string, std::int32_t> handles;
  // The answer a request writes into the output area; false makes the request fail.
  std::function<bool(const Request&, std::span<std::uint8_t> output)> answer;
  std::vector<std::string> opens;
  std::vector<OpenCall> openCalls;  // the same opens with their access and sharing
  std::vector<Request> requests;
  std::vector<std::int32_t> closes;
};

class FakeFiles final : public platform::ModuleFiles {
 public:
  std::string Folder() override { return folder; }
  std::string Join(const std::string& f, const std::string& name) override {
    return f + "/" + name;
  }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
  std::vector<std::uint8_t> Read(const std::string& path) override;

  std::string folder = "/plugins";
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> unreadable;  // exist, but reading fails
  int readCalls = 0;
};

class FakePlatform final : public platform::Platform {
 public:
  platform::SettingsStore& Settings() override { return settings; }
  platform::UiService& Ui() override { return ui; }
  base::NumberFormat UserNumberFormat() override { return numberFormat; }
  std::unique_ptr<platform::UdpSocket> CreateUdpSocket(
      const platform::UdpSocketSettings& settings,
      platform::UdpSocket::ReceiveHandler onReceive) override;
  std::unique_ptr<platform::PeriodicTimer> CreateTimer(std::uint32_t periodMilliseconds,
                                                       std::function<void()> onTick) override;
  platform::LibraryLoader& Libraries() override { return libraries; }
  platform::DeviceDrivers& Drivers() override { return drivers; }
  platform::Clock& Time() override { return clock; }
  platform::ModuleFiles& Files() override { return files; }
  void Trace(const std::string& text) override { traces.push_back(text); }

  FakeSettingsStore settings;
  FakeUi ui;
  base::NumberFormat numberFormat;
  FakeLibraries libraries;
  FakeDrivers drivers;
  FakeClock clock;
  FakeFiles files;
  std::vector<std::string> traces;

  // The objects created through the factories (owned by the code under test).
  std::vector<FakeUdpSocket*> sockets;
  std::vector<FakeTimer*> timers;
  std::optional<base::RuntimeError> failCreateSocket;
  platform::UdpSocketSettings lastSocketSettings;
};

}  // namespace dmx::test
