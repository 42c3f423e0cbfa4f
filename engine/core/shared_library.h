#pragma once
// A shared library the program opens itself at run time instead of linking it, so the
// process does not map and relocate it (and the dozens of libraries it pulls in) at start:
// the sound mixer is not needed headless, the web client not before the first probe.
// StartLoading() opens it on a worker thread while the program gets on with its start;
// Load() waits for that (or opens it there and then); so do the process's exit and the
// destructor. The library stays open for the rest of the process.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class SharedLibrary {
public:
    // `fileNames`: the library's names, tried in order (the soname first). `prepare`, when
    // given, runs once on the loading thread after the library is open (a library's own
    // global set-up); it returns an error text, empty on success.
    explicit SharedLibrary(std::vector<std::string> fileNames,
                           std::string (*prepare)(SharedLibrary&) = nullptr);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the library on a worker thread; does nothing once loading has started.
    void StartLoading();
    // True once the library is open and prepared: waits for a worker that is opening it, or
    // opens it on this thread when nobody started. False, with Error() set, on failure.
    bool Load();
    // True when Load() would not wait (open, or failed); starts loading when nobody did.
    bool IsFinished();
    const std::string& Error() const { return _error; }

    // The address of `name` in the open library, nullptr when missing. Only after Load().
    void* Symbol(const char* name) const;
    template <class F>
    bool Bind(F*& out, const char* name) {
        out = reinterpret_cast<F*>(Symbol(name));
        if (!out && _error.empty()) _error = std::string("no symbol ") + name;
        return out != nullptr;
    }

private:
    void Open();  // on the loading thread

    std::vector<std::string> _names;
    std::string (*_prepare)(SharedLibrary&);
    std::mutex _mutex;
    std::condition_variable _finished;
    bool _started = false;
    bool _done = false;
    void* _handle = nullptr;
    std::string _error;
};

}  // namespace engine
