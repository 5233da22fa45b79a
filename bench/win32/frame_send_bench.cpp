// What a frame costs beyond the system call, on Windows: SetChannel called by name through the
// network plug-in's dispatch (the member identifier looked up once, as a host caches it)
// against a bare sendto loop of the same 521-byte datagrams to the same receiver, in turns in
// one process. The plug-in DLL is taken from this program's folder through its class factory.
//
//   frame_send_bench [ROUNDS]   (default 20 rounds of 2000 frames each way)
#include <winsock2.h>
#include <ws2tcpip.h>

#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/com_ptr.h"
#include "netout/identity.h"
#include "platform/win32/win32_clock.h"

namespace {

constexpr int kFramesPerRound = 2000;
constexpr std::uint16_t kReceiverPort = 3333;

// Drains the receiver so the system's queue never fills and drops.
class Receiver {
 public:
  Receiver() {
    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kReceiverPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    DWORD timeout = 100;
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    thread_ = std::thread([this] {
      char buffer[2048];
      while (!stop_) {
        if (recv(socket_, buffer, sizeof buffer, 0) > 0) ++received_;
      }
    });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    closesocket(socket_);
  }
  bool Bound() const { return bound_; }
  long Received() const { return received_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<long> received_{0};
  std::thread thread_;
};

// The same kind of socket the plug-in uses: dual-stack, to the IPv4-mapped address.
class BareSender {
 public:
  BareSender() {
    socket_ = socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    DWORD off = 0;
    setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off), sizeof off);
    to_.sin6_family = AF_INET6;
    to_.sin6_port = htons(kReceiverPort);
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &to_.sin6_addr);
    std::memcpy(frame_, "ESDD\x00\x01\x01\x00\x02", 9);
  }
  ~BareSender() { closesocket(socket_); }
  void Send(std::uint8_t level) {
    frame_[9] = static_cast<char>(level);
    sendto(socket_, frame_, sizeof frame_, 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  sockaddr_in6 to_{};
  char frame_[521] = {};
};

// The plug-in's object, called by name as an automation host calls it.
class Plugin {
 public:
  bool Create(const std::filesystem::path& file) {
    module_ = LoadLibraryW(file.c_str());
    if (module_ == nullptr) return false;
    using GetClassObject = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    dmx::base::ComPtr<IClassFactory> factory;
    if (get == nullptr || FAILED(get(dmx::netout::kIdentity.classId, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)))) {
      return false;
    }
    const HRESULT created =
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object_));
    return SUCCEEDED(created);
  }

  DISPID Id(const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    object_->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
  }

  // Arguments by reference, as a script host passes its variables; `arguments` in call order.
  bool Call(DISPID id, std::vector<VARIANT> arguments) {
    std::reverse(arguments.begin(), arguments.end());
    DISPPARAMS parameters{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT status = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                           &parameters, &result, nullptr, nullptr);
    VariantClear(&result);
    return SUCCEEDED(status);
  }

 private:
  HMODULE module_ = nullptr;
  dmx::base::ComPtr<IDispatch> object_;
};

VARIANT ByReference(BSTR* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR | VT_BYREF;
  v.pbstrVal = text;
  return v;
}

VARIANT ByReference(LONG* number) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4 | VT_BYREF;
  v.plVal = number;
  return v;
}

double Milliseconds(std::int64_t counts) {
  return static_cast<double>(counts) * 1000.0 /
         static_cast<double>(dmx::win32::PerformanceFrequency());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);

  Receiver receiver;
  if (!receiver.Bound()) {
    std::fprintf(stderr, "frame_send_bench: cannot bind the receiver to 127.0.0.1:%u\n",
                 kReceiverPort);
    return 1;
  }
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  Plugin plugin;
  // The plug-in as built, in bin/ beside the benchmarks' bench-bin/.
  const auto build = std::filesystem::path(self).parent_path().parent_path();
  if (!plugin.Create(build / L"bin" / L"Scenara.out.dll")) {
    std::fprintf(stderr, "frame_send_bench: cannot create the plug-in's object\n");
    return 1;
  }
  // Its settings: a host title of the benchmark's own, so the remote host is the default.
  BSTR title = SysAllocString(L"dmx frame send bench");
  BSTR file = SysAllocString(L"Scenara.out");
  const DISPID setChannel = plugin.Id(L"SetChannel");
  if (!plugin.Call(plugin.Id(L"Init"), {ByReference(&title), ByReference(&file)}) ||
      !plugin.Call(plugin.Id(L"Enable"), {})) {
    std::fprintf(stderr, "frame_send_bench: Init or Enable failed\n");
    return 1;
  }

  BareSender bare;
  std::int64_t dispatchCounts = 0;
  std::int64_t bareCounts = 0;
  LONG channel = 1;
  LONG level = 0;
  bool dispatchFirst = true;
  for (int round = 0; round < rounds; ++round) {
    auto dispatchRound = [&] {
      const std::int64_t start = dmx::win32::PerformanceCounter();
      for (int i = 0; i < kFramesPerRound; ++i) {
        level = i & 0xFF;
        plugin.Call(setChannel, {ByReference(&channel), ByReference(&level)});
      }
      dispatchCounts += dmx::win32::PerformanceCounter() - start;
    };
    auto bareRound = [&] {
      const std::int64_t start = dmx::win32::PerformanceCounter();
      for (int i = 0; i < kFramesPerRound; ++i) bare.Send(static_cast<std::uint8_t>(i));
      bareCounts += dmx::win32::PerformanceCounter() - start;
    };
    if (dispatchFirst) {
      dispatchRound();
      bareRound();
    } else {
      bareRound();
      dispatchRound();
    }
    dispatchFirst = !dispatchFirst;
  }
  plugin.Call(plugin.Id(L"Disable"), {});
  SysFreeString(title);
  SysFreeString(file);

  const double frames = static_cast<double>(rounds) * kFramesPerRound;
  const double dispatchUs = Milliseconds(dispatchCounts) * 1000.0 / frames;
  const double bareUs = Milliseconds(bareCounts) * 1000.0 / frames;
  Sleep(200);
  std::printf("frames %.0f each way, %ld received\n", frames, receiver.Received());
  std::printf("SetChannel by dispatch  %.2f us/frame\n", dispatchUs);
  std::printf("bare sendto             %.2f us/frame\n", bareUs);
  std::printf("ratio                   %.3f\n", dispatchUs / bareUs);
  return 0;
}
