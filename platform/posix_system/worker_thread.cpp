#include "platform/posix_system/worker_thread.h"

#include <dlfcn.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <new>

namespace dmx::posix_system {
namespace {

struct Errand {
  void (*work)(void*);
  void (*deliver)(void*);
  void* context;
  void* library;  // a reference of our own on the library that holds `work`; null for a program
};

gboolean Deliver(gpointer data) {
  auto* errand = static_cast<Errand*>(data);
  errand->deliver(errand->context);
  void* library = errand->library;
  delete errand;
  if (library != nullptr) dlclose(library);
  return G_SOURCE_REMOVE;
}

void* Run(void* data) {
  auto* errand = static_cast<Errand*>(data);
  errand->work(errand->context);
  g_idle_add_full(G_PRIORITY_DEFAULT, &Deliver, errand, nullptr);
  return nullptr;
}

// A reference on the library that holds `address`, or null when it is the program itself.
void* HoldLibraryOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

}  // namespace

bool RunOnWorkerThread(void (*work)(void*), void (*deliver)(void*), void* context) {
  auto* errand = new (std::nothrow) Errand{work, deliver, context, nullptr};
  if (errand == nullptr) {
    errno = ENOMEM;
    return false;
  }
  errand->library = HoldLibraryOf(reinterpret_cast<const void*>(work));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Signals stay with the host's threads: the worker starts with all of them blocked.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, &Run, errand);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    if (errand->library != nullptr) dlclose(errand->library);
    delete errand;
    errno = started;
    return false;
  }
  return true;
}

}  // namespace dmx::posix_system
