#include "engine/core/shared_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <thread>

namespace engine {
namespace {

// Libraries being opened on workers. The process's exit waits for them: a library's
// set-up racing with the clean-up of the libraries it uses (TLS at exit) would crash a
// game that quits at once.
std::mutex g_workersMutex;
std::vector<SharedLibrary*>* g_workers = nullptr;

void WaitForWorkers() {
    std::vector<SharedLibrary*> workers;
    {
        std::lock_guard lock(g_workersMutex);
        if (g_workers) workers = *g_workers;
    }
    for (SharedLibrary* lib : workers) lib->Load();
}

void AddWorker(SharedLibrary* lib) {
    std::lock_guard lock(g_workersMutex);
    if (!g_workers) {
        g_workers = new std::vector<SharedLibrary*>;
        std::atexit(&WaitForWorkers);
    }
    g_workers->push_back(lib);
}

}  // namespace

SharedLibrary::SharedLibrary(std::vector<std::string> fileNames,
                             std::string (*prepare)(SharedLibrary&))
    : _names(std::move(fileNames)), _prepare(prepare) {}

void SharedLibrary::Open() {
    void* handle = nullptr;
    std::string error;
    for (const std::string& name : _names) {
        handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        const char* why = dlerror();
        if (error.empty()) error = why ? why : ("cannot open " + name);
    }
    if (handle) error.clear();
    {
        std::lock_guard lock(_mutex);
        _handle = handle;
        _error = error;
    }
    // The library's own set-up, before anyone may call into it.
    if (handle && _prepare) error = _prepare(*this);
    std::lock_guard lock(_mutex);
    if (!error.empty() && _error.empty()) _error = error;
    _done = true;
    _finished.notify_all();
}

SharedLibrary::~SharedLibrary() {
    {
        std::unique_lock lock(_mutex);
        _finished.wait(lock, [this] { return !_started || _done; });
    }
    std::lock_guard lock(g_workersMutex);
    if (g_workers) std::erase(*g_workers, this);
}

void SharedLibrary::StartLoading() {
    {
        std::lock_guard lock(_mutex);
        if (_started) return;
        _started = true;
    }
    AddWorker(this);
    // Detached: the instance outlives it (instances live for the process).
    std::thread([this] { Open(); }).detach();
}

bool SharedLibrary::Load() {
    bool openHere = false;
    {
        std::lock_guard lock(_mutex);
        if (!_started) _started = openHere = true;
    }
    if (openHere) Open();
    std::unique_lock lock(_mutex);
    _finished.wait(lock, [this] { return _done; });
    return _handle && _error.empty();
}

bool SharedLibrary::IsFinished() {
    StartLoading();
    std::lock_guard lock(_mutex);
    return _done;
}

void* SharedLibrary::Symbol(const char* name) const {
    return _handle ? dlsym(_handle, name) : nullptr;
}

}  // namespace engine
