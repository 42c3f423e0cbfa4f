/*
 * Turns a pair of GLSL sources into a linked GL program, trying a stored binary first when a cache
 * folder is set. BuildProgram hashes the driver's strings and both sources into a file name and
 * asks LoadCached for it; on a miss it goes through Link and Compile and hands the result to Save.
 * A stored binary carries a header that LoadCached checks before the driver sees the payload. The
 * folder is guarded by a mutex and the counters are atomic, but building needs the GL context
 * current on the calling thread.
 */
#include "engine/render/program_cache.h"

#include "engine/core/log.h"

#include <epoxy/gl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {
namespace {

std::mutex g_dirMutex;
std::filesystem::path g_dir;
std::atomic<int> g_loaded{0}, g_compiled{0}, g_saved{0};

constexpr char kMagic[4] = {'F', 'L', 'P', 'B'};
constexpr uint32_t kFileVersion = 1;

// A cached file: magic, file version, the driver's binary format, payload length, payload
// checksum, payload.
struct Header {
    // Written and read as raw memory: 4 + 4 + 4 + 4 + 8 = 24 bytes, with no padding because the
    // checksum falls on offset 16. A change of layout needs a new kFileVersion, or old files would
    // be misread.
    char magic[4];
    uint32_t version;
    uint32_t format;
    uint32_t length;
    uint64_t checksum;
};

// Passing an earlier result as `h` continues that hash, so pieces can be hashed one after another
// without joining them into one string.
uint64_t Fnv1a(std::string_view bytes, uint64_t h = 1469598103934665603ull) {
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

void DrainGlErrors() {
    // glGetError hands out one pending error per call; the bound ends the loop even if the context
    // keeps reporting errors.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

GLuint Compile(GLenum type, const char* source, const char* what) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("renderer: {} shader does not compile: {}", what, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vertex, const char* fragment, const char* what, bool retrievable) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, what);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, what);
    if (!vs || !fs) {
        // One of the two may be 0 here, which glDeleteShader ignores. Both stages were compiled
        // first, so errors in both get logged.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    // The hint takes effect at the next link, so it has to be set before glLinkProgram.
    if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error("renderer: {} program does not link: {}", what, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// True when the context can hand out and take back program binaries.
bool BinariesWork() {
    // Program binaries became core in GL 4.1; older contexts need the extension. Even then a
    // driver may offer no formats, which is checked next.
    if (epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_get_program_binary"))
        return false;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

GLuint LoadCached(const std::filesystem::path& file, const char* what) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    Header h{};
    in.read(reinterpret_cast<char*>(&h), sizeof h);
    std::string payload;
    // The length is checked before the payload is allocated, so a garbage header cannot ask for
    // gigabytes: the limit is 64 << 20 = 67,108,864 bytes.
    bool fine = in.gcount() == static_cast<std::streamsize>(sizeof h) &&
                std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.version == kFileVersion &&
                h.length > 0 && h.length < (64u << 20);
    if (fine) {
        payload.resize(h.length);
        in.read(payload.data(), h.length);
        // A short file, extra bytes after the payload or a wrong checksum all count as damage.
        fine = in.gcount() == static_cast<std::streamsize>(h.length) &&
               in.peek() == std::char_traits<char>::eof() && Fnv1a(payload) == h.checksum;
    }
    if (!fine) {
        Log::Warning("renderer: cached {} program {} is damaged; building it anew", what,
                     file.string());
        return 0;
    }
    GLuint p = glCreateProgram();
    glProgramBinary(p, h.format, payload.data(), static_cast<GLsizei>(payload.size()));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // A refused binary can raise a GL error; drained here, it does not turn up at some later,
    // unrelated check.
    DrainGlErrors();
    if (!ok) {
        // A driver update, or another driver: its binaries do not fit.
        Log::Info("renderer: the driver refused the cached {} program; building it anew", what);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void Save(GLuint program, const std::filesystem::path& file, const char* what) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::string payload(static_cast<size_t>(length), '\0');
    GLenum format = 0;
    glGetProgramBinary(program, length, &length, &format, payload.data());
    DrainGlErrors();
    if (length <= 0) return;
    // Cut to the size the driver reported writing, so that the header's length and checksum cover
    // exactly those bytes.
    payload.resize(static_cast<size_t>(length));
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kFileVersion;
    h.format = format;
    h.length = static_cast<uint32_t>(payload.size());
    h.checksum = Fnv1a(payload);
    std::error_code ec;
    // A failure here is not reported by itself; it shows when the temporary file cannot be opened.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written aside and renamed, so that a reader never sees half a file; the name is the
    // process's own, as other runs of the game may be storing the same program now.
    std::filesystem::path temp = file;
    temp += "." + std::to_string(getpid()) + ".part";
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
        if (!out) {
            Log::Warning("renderer: cannot write the {} program's binary to {}", what,
                         temp.string());
            out.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        Log::Warning("renderer: cannot store the {} program's binary as {}: {}", what,
                     file.string(), ec.message());
        std::filesystem::remove(temp, ec);
        return;
    }
    ++g_saved;
}

}  // namespace

void SetProgramCacheDir(const std::filesystem::path& dir) {
    std::lock_guard lock(g_dirMutex);
    g_dir = dir;
}

std::filesystem::path ProgramCacheDir() {
    std::lock_guard lock(g_dirMutex);
    return g_dir;
}

uint32_t BuildProgram(const std::string& vertex, const std::string& fragment, const char* what) {
    const std::filesystem::path dir = ProgramCacheDir();
    const bool cache = !dir.empty() && BinariesWork();
    std::filesystem::path file;
    if (cache) {
        // Named by the sources and the driver that built them.
        uint64_t key = Fnv1a(GlString(GL_VENDOR));
        // The separator keeps neighbouring strings apart: "AB" then "C" hashes differently from
        // "A" then "BC".
        for (const GLenum n : {GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION})
            key = Fnv1a(GlString(n), Fnv1a("|", key));
        // The view is given its length because a plain "\0" literal would convert to an empty view
        // and separate nothing.
        key = Fnv1a(fragment, Fnv1a(std::string_view("\0", 1), Fnv1a(vertex, key)));
        char name[64];
        std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(key));
        file = dir / (std::string(what) + "-" + name);
        if (const GLuint p = LoadCached(file, what)) {
            ++g_loaded;
            return p;
        }
    }
    const GLuint p = Link(vertex.c_str(), fragment.c_str(), what, cache);
    if (!p) return 0;
    ++g_compiled;
    // A failed save costs only a compile in the next run; the program is returned all the same.
    if (cache) Save(p, file, what);
    return p;
}

ProgramCacheStats GetProgramCacheStats() {
    return {g_loaded.load(), g_compiled.load(), g_saved.load()};
}

}  // namespace engine
