#include "tests/support/fake_platform.h"

#include <algorithm>

namespace dmx::test {

std::string FakeSettingsStore::Read(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& defaultValue) {
  // Logged before the failure is thrown, so a failed read still appears in the log.
  log.push_back("read " + key);
  if (failReads) throw *failReads;
  auto found = values.find({application, section, key});
  // A missing value gives the default without storing it.
  return found == values.end() ? defaultValue : found->second;
}

void FakeSettingsStore::Save(const std::string& application, const std::string& section,
                             const std::string& key, const std::string& value) {
  log.push_back("save " + key + "=" + value);
  if (failSaves) throw *failSaves;
  values[{application, section, key}] = value;
}

void FakeUi::ShowMessageBox(const std::string& text, const std::string& title,
                            platform::MessageIcon icon) {
  boxes.push_back({text, title, icon});
  if (whileBoxShown) whileBoxShown(boxes.back());
}

void FakeUi::ShowDialog(const platform::FormDescription& form, platform::DialogLogic& logic) {
  platform::FormControls controls(form);
  logic.Load(controls);
  loadedTexts.clear();
  for (const auto& control : form.controls) {
    if (control.kind == platform::ControlKind::kTextBox)
      loadedTexts.push_back(controls.Text(control.name));
  }
  dialogLog.push_back("shown " + form.caption);
  if (whileDialogShown) whileDialogShown(controls);
  for (;;) {
    bool edited = !dialogEdits.empty();
    if (edited) {
      auto edit = std::move(dialogEdits.front());
      dialogEdits.pop_front();
      edit(controls);
    }
    if (logic.Unload(controls)) {
      dialogLog.push_back("closed");
      return;
    }
    dialogLog.push_back("refused");
    if (!edited) {
      dialogLog.push_back("abandoned");
      return;
    }
  }
}

void FakeUdpSocket::SetRemoteHost(const std::string& host) {
  if (failSetRemoteHost) throw *failSetRemoteHost;
  remoteHost = host;
}

std::int32_t FakeUdpSocket::State() const {
  if (failState) throw *failState;
  return open ? kOpen : kClosed;
}

void FakeUdpSocket::Open() {
  // Counts attempts, including failing ones, which leave `open` as it was.
  ++opens;
  if (failOpen) throw *failOpen;
  open = true;
}

void FakeUdpSocket::Close() {
  ++closes;
  if (failClose) throw *failClose;
  open = false;
}

void FakeUdpSocket::Send(std::span<const std::uint8_t> datagram) {
  if (failSend) throw *failSend;
  if (!open) throw base::RuntimeError(platform::socket_error::kBadState, "The socket is closed");
  sent.emplace_back(datagram.begin(), datagram.end());
  sentTo.push_back(remoteHost);
}

// A datagram can be read once. If it is longer than the buffer the rest is lost: 10 bytes read
// into a buffer of 4 return 4, and the next read returns 0.
std::size_t FakeUdpSocket::ReadDatagram(std::span<std::uint8_t> buffer) {
  if (!pending_) return 0;
  std::size_t n = std::min(buffer.size(), pending_->size());
  std::copy_n(pending_->begin(), n, buffer.begin());
  pending_.reset();
  return n;
}

void FakeUdpSocket::SendToSender(std::span<const std::uint8_t> datagram) {
  if (failSend) throw *failSend;
  replies.emplace_back(datagram.begin(), datagram.end());
}

// The datagram can be read only while the handler runs; one left unread is dropped afterwards.
void FakeUdpSocket::Deliver(const std::vector<std::uint8_t>& datagram) {
  pending_ = datagram;
  if (handler_) handler_(static_cast<std::int32_t>(datagram.size()));
  pending_.reset();
}

std::int64_t FakeClock::Counter() {
  ++reads;
  // Moves on before returning, so the first read gives 1 by default, and code that polls the
  // counter until a time is reached gets there without sleeping.
  now += stepPerRead;
  if (events != nullptr) events->push_back("counter");
  return now;
}

void FakeClock::Sleep(std::uint32_t milliseconds) {
  sleeps.push_back(milliseconds);
  // At the default frequency 5 ms add 5000 counts. Multiplying first keeps precision at low
  // frequencies: at 500 counts a second 5 ms add 2, where dividing first would add 0.
  now += static_cast<std::int64_t>(milliseconds) * frequency / 1000;
  if (events != nullptr) events->push_back("sleep " + std::to_string(milliseconds));
}

void* FakeLibrary::Bind(const std::string& function) {
  binds.push_back(function);
  if (bindLog != nullptr) bindLog->push_back(name + " " + function);
  auto found = functions.find(function);
  if (found == functions.end()) throw base::DllEntryPointError(function, name);
  return found->second;
}

void* FakeLibrary::TryBind(const std::string& function) {
  auto found = functions.find(function);
  return found == functions.end() ? nullptr : found->second;
}

std::unique_ptr<platform::OutsideLibrary> FakeLibraries::TryLoad(const std::string& baseName,
                                                                 platform::LibrarySearch search) {
  const std::string name = "lib" + baseName + ".so";
  loads.push_back(name);
  searches.push_back(
      name + (search == platform::LibrarySearch::kPluginFolderOnly ? " plug-in folder only" : ""));
  if (broken.count(name) != 0) throw base::DllLoadError();
  auto found = available.find(name);
  if (found == available.end()) return nullptr;
  auto library = std::make_unique<FakeLibrary>();
  library->name = name;
  library->functions = found->second;
  library->bindLog = &binds;
  return library;
}

std::int32_t FakeDrivers::Open(const std::string& name, std::uint32_t access, std::uint32_t share) {
  opens.push_back(name);
  openCalls.push_back({name, access, share});
  auto found = handles.find(name);
  // A name without a handle fails as a missing driver would, but the attempt is still recorded.
  return found == handles.end() ? kInvalidHandle : found->second;
}

bool FakeDrivers::Control(std::int32_t handle, std::uint32_t code, std::span<std::uint8_t> input,
                          std::span<std::uint8_t> output, std::uint32_t& bytesReturned) {
  // Stored first, so the answer function receives the recorded request. Of the output area only
  // the size is kept, as its content is yet to be written.
  requests.push_back({handle, code, {input.begin(), input.end()}, output.size()});
  bytesReturned = 0;
  return answer ? answer(requests.back(), output) : false;
}

bool FakeDrivers::Close(std::int32_t handle) {
  closes.push_back(handle);
  return true;
}

std::vector<std::uint8_t> FakeFiles::Read(const std::string& path) {
  ++readCalls;
  if (std::find(unreadable.begin(), unreadable.end(), path) != unreadable.end() ||
      files.count(path) == 0) {
    throw base::RuntimeError(base::error::kPathFileAccess, "Path/File access error");
  }
  return files.at(path);
}

std::unique_ptr<platform::UdpSocket> FakePlatform::CreateUdpSocket(
    const platform::UdpSocketSettings& socketSettings,
    platform::UdpSocket::ReceiveHandler onReceive) {
  if (failCreateSocket) throw *failCreateSocket;
  lastSocketSettings = socketSettings;
  auto socket = std::make_unique<FakeUdpSocket>(std::move(onReceive));
  socket->remoteHost = socketSettings.remoteHost;
  sockets.push_back(socket.get());
  return socket;
}

std::unique_ptr<platform::PeriodicTimer> FakePlatform::CreateTimer(std::uint32_t periodMilliseconds,
                                                                   std::function<void()> onTick) {
  auto timer = std::make_unique<FakeTimer>(periodMilliseconds, std::move(onTick));
  timers.push_back(timer.get());
  return timer;
}

}  // namespace dmx::test
