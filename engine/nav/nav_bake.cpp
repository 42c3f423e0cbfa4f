/*
 * Turns a built navigation mesh record into a file and back, and holds the process-wide bake
 * folder and mode. Writer packs a record into one byte buffer that ends in a checksum. Reader
 * unpacks it with bounds checks, and ReadNavBakeFile accepts the result only when the file is
 * whole and its stored inputs equal the caller's. SettingsBytes and Key serve both directions as
 * well as the file name, so a change in either affects which files are found. The folder and mode
 * share one mutex and are copied out together.
 */
#include "engine/nav/nav_bake.h"

#include "engine/nav/nav_build.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <type_traits>

namespace engine {
namespace {

// File layout, host byte order (the files are made on the machine that plays them):
//   "FLNAVMSH", u32 format, u64 key, u32 settings bytes + the settings as keyed,
//   u32 n + n floats (vertices), u32 n + n i32 (indices), u32 n + n u8 (areas),
//   the Detour mesh parameters (3 + 2 floats, 2 i32), i32 polygons,
//   u32 tiles + per tile u32 size + its bytes, then u64 FNV-1a of everything before it.
constexpr char kMagic[8] = {'F', 'L', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raised whenever the layout or what a build makes of the same input changes; part of the key.
constexpr std::uint32_t kFormat = 1;
// 256u << 20 is 268,435,456 bytes. The size is tested before the buffer is allocated, so a wildly
// oversized file costs no memory.
constexpr std::size_t kMaxFileBytes = 256u << 20;  // far above any level's mesh

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// Passing an earlier result as h continues that hash, so hashing two blocks in turn equals hashing
// them joined. With size 0 it returns h without touching data, so an empty vector's pointer is
// fine.
std::uint64_t Fnv(const void* data, std::size_t size, std::uint64_t h = kFnvOffset) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

// Appends values to one growing buffer exactly as they lie in memory, with no padding between
// fields. Reader has to ask for the same types in the same order.
class Writer {
public:
    template <class T>
    void Put(const T& v) {
        // Copying raw bytes only makes sense for plain values; a type that holds pointers would
        // write addresses, so it is refused at compile time.
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void PutBytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // The count in front is in elements, not bytes: three floats become 4 + 12 = 16 bytes.
    template <class T>
    void PutArray(const std::vector<T>& v) {
        Put(static_cast<std::uint32_t>(v.size()));
        PutBytes(v.data(), v.size() * sizeof(T));
    }
    std::vector<unsigned char> bytes;
};

// Reads with bounds checks: a short or oversized field makes every later read fail.
class Reader {
public:
    // Only points into the caller's buffer, which has to outlive the reader.
    Reader(const unsigned char* data, std::size_t size) : _p(data), _end(data + size) {}
    template <class T>
    bool Get(T& v) {
        return GetBytes(&v, sizeof(T));
    }
    // After one failure _ok stays false and later reads leave their output untouched. Callers can
    // therefore run many reads in a row, with outputs initialised beforehand, and test once at the
    // end with AtEnd.
    bool GetBytes(void* out, std::size_t size) {
        if (!_ok || static_cast<std::size_t>(_end - _p) < size) return _ok = false;
        std::memcpy(out, _p, size);
        _p += size;
        return true;
    }
    template <class T>
    bool GetArray(std::vector<T>& v) {
        std::uint32_t n = 0;
        // Dividing the bytes left, instead of multiplying n, cannot overflow, and the test comes
        // before the resize so that a bad count allocates nothing. With 10 bytes left and floats,
        // 10 / 4 = 2, so n = 3 is refused.
        if (!Get(n) || static_cast<std::size_t>(_end - _p) / sizeof(T) < n) return _ok = false;
        v.resize(n);
        return GetBytes(v.data(), n * sizeof(T));
    }
    // True only when every read succeeded and used the buffer up exactly, so trailing bytes count
    // as an error too.
    bool AtEnd() const { return _ok && _p == _end; }

private:
    const unsigned char* _p;
    const unsigned char* _end;
    bool _ok = true;
};

// The settings that change the mesh, in a fixed order.
std::vector<unsigned char> SettingsBytes(const NavBuildSettings& s) {
    // Fields are written one by one because the struct's padding bytes could differ between equal
    // settings. The result is 12 * 4 + 1 + 4 = 53 bytes. A new setting that changes the mesh has
    // to be added here, or builds with different values would share a key and a cached mesh.
    Writer w;
    for (float f : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb,
                    s.agentMaxSlope, s.maxEdgeLength, s.maxEdgeError, s.minRegionArea,
                    s.mergeRegionArea, s.detailSampleDistance, s.detailSampleMaxError})
        w.Put(f);
    w.Put(static_cast<std::uint8_t>(s.partition));
    w.Put(static_cast<std::int32_t>(s.tileSize));
    // A member of a local is not moved implicitly on return; without std::move the buffer would be
    // copied.
    return std::move(w.bytes);
}

std::uint64_t Key(const std::vector<float>& vertices, const std::vector<int>& indices,
                  const std::vector<NavArea>& areas, const NavBuildSettings& s) {
    const std::vector<unsigned char> settings = SettingsBytes(s);
    // Both versions go into the key, so raising either gives every mesh a new file name and files
    // from before are simply not found.
    const std::uint32_t versions[2] = {kFormat, static_cast<std::uint32_t>(DT_NAVMESH_VERSION)};
    std::uint64_t h = Fnv(versions, sizeof versions);
    h = Fnv(settings.data(), settings.size(), h);
    // Hashing the counts ahead of the contents fixes where each array ends. Otherwise bytes moved
    // from the end of one array to the start of the next would give the same stream.
    const std::uint32_t counts[3] = {static_cast<std::uint32_t>(vertices.size()),
                                     static_cast<std::uint32_t>(indices.size()),
                                     static_cast<std::uint32_t>(areas.size())};
    h = Fnv(counts, sizeof counts, h);
    h = Fnv(vertices.data(), vertices.size() * sizeof(float), h);
    h = Fnv(indices.data(), indices.size() * sizeof(int), h);
    return Fnv(areas.data(), areas.size() * sizeof(NavArea), h);
}

// One mutex guards both values, so a build never pairs the folder of one call with the mode of
// another.
struct BakeFolder {
    std::mutex mutex;
    std::filesystem::path folder;
    NavBakeMode mode = NavBakeMode::Off;
};
BakeFolder& Folder() {
    static BakeFolder f;
    return f;
}

}  // namespace

void SetNavBakeFolder(const std::filesystem::path& folder, NavBakeMode mode) {
    BakeFolder& f = Folder();
    std::lock_guard lock(f.mutex);
    f.folder = folder;
    // An empty folder turns baking off whatever mode was asked for, so Read and Write imply a
    // non-empty path.
    f.mode = folder.empty() ? NavBakeMode::Off : mode;
}

NavBakeMode GetNavBakeMode() {
    BakeFolder& f = Folder();
    std::lock_guard lock(f.mutex);
    return f.mode;
}

NavBakeMode CurrentNavBake(std::filesystem::path& folder) {
    BakeFolder& f = Folder();
    std::lock_guard lock(f.mutex);
    folder = f.folder;
    return f.mode;
}

std::uint64_t NavBakeKey(const NavGeometry& geometry, const NavBuildSettings& settings) {
    return Key(geometry.Vertices(), geometry.Indices(), geometry.Areas(), settings);
}

std::string NavBakeFileName(const NavGeometry& geometry, const NavBuildSettings& settings) {
    // Padding to 16 digits keeps names the same length: key 0x1f gives 000000000000001f.nav.
    return fmt::format("{:016x}.nav", NavBakeKey(geometry, settings));
}

bool SameNavSettings(const NavBuildSettings& a, const NavBuildSettings& b) {
    // Compares the same bytes that go into the key, so settings that differ only in buildThreads
    // count as the same.
    return SettingsBytes(a) == SettingsBytes(b);
}

// Builds the whole file in memory, writes it beside the target and renames it into place. The
// folder has to exist already. On failure it returns false, with the reason in why phrased to
// follow the file name in a log line.
bool WriteNavBakeFile(const std::filesystem::path& file, const NavMeshRecord& r, std::string& why) {
    Writer w;
    w.PutBytes(kMagic, sizeof kMagic);
    w.Put(kFormat);
    // The key comes from the record's own inputs, through the same function the reader uses for
    // the caller's geometry.
    w.Put(Key(r.vertices, r.indices, r.areas, r.settings));
    w.PutArray(SettingsBytes(r.settings));
    w.PutArray(r.vertices);
    w.PutArray(r.indices);
    w.PutArray(r.areas);
    w.PutBytes(r.params.orig, sizeof r.params.orig);
    w.Put(r.params.tileWidth);
    w.Put(r.params.tileHeight);
    w.Put(static_cast<std::int32_t>(r.params.maxTiles));
    w.Put(static_cast<std::int32_t>(r.params.maxPolys));
    w.Put(static_cast<std::int32_t>(r.polygons));
    w.Put(static_cast<std::uint32_t>(r.tiles.size()));
    for (const std::vector<unsigned char>& tile : r.tiles) w.PutArray(tile);
    // The hash is computed before Put appends it, so it covers everything up to but not including
    // itself.
    w.Put(Fnv(w.bytes.data(), w.bytes.size()));

    std::filesystem::path temp = file;
    temp += ".part";
    {
        // The block closes the stream before the rename below. The temporary name only adds a
        // suffix, so both names lie in the same folder.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.bytes.data()),
                  static_cast<std::streamsize>(w.bytes.size()));
        // Stream errors stick, so this one test also catches a failed open or a failed write.
        if (!out.flush()) {
            why = "could not be written";
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is taken before ec is reused by the remove call.
        why = "could not be put in place: " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Checks run from cheap to thorough: size, magic, format, checksum, key, full inputs, then the
// tiles. The record is filled along the way, so r is usable only when Loaded comes back. The
// reason in why is set for Damaged and Mismatched, not for Missing.
NavBakeRead ReadNavBakeFile(const std::filesystem::path& file, const NavGeometry& geometry,
                            const NavBuildSettings& settings, NavMeshRecord& r, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return NavBakeRead::Missing;
    std::vector<unsigned char> bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        why = "cannot be read or is too large";
        return NavBakeRead::Damaged;
    }
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        why = "cannot be read";
        return NavBakeRead::Damaged;
    }
    std::uint64_t sum = 0;
    char magic[sizeof kMagic];
    std::uint32_t format = 0;
    // Magic, format and checksum take 8 + 4 + 8 = 20 bytes. Past this test the two header reads
    // cannot fail and the body size cannot go below zero.
    if (bytes.size() < sizeof kMagic + sizeof format + sizeof sum) {
        why = fmt::format("is {} bytes long, too short for a navigation mesh", bytes.size());
        return NavBakeRead::Damaged;
    }
    Reader head(bytes.data(), bytes.size());
    head.GetBytes(magic, sizeof magic);
    head.Get(format);
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        why = "is not a baked navigation mesh (wrong magic)";
        return NavBakeRead::Damaged;
    }
    // Tested before the checksum, so a file of another format is reported as mismatched and not as
    // damaged.
    if (format != kFormat) {
        why = fmt::format("has format {}, this game reads format {}", format, kFormat);
        return NavBakeRead::Mismatched;
    }
    const std::size_t body = bytes.size() - sizeof sum;
    std::memcpy(&sum, bytes.data() + body, sizeof sum);
    if (sum != Fnv(bytes.data(), body)) {
        why = "fails its checksum (damaged or cut short)";
        return NavBakeRead::Damaged;
    }

    // Skips the 12 header bytes and leaves out the checksum, so AtEnd later means the end of the
    // real content.
    Reader rd(bytes.data() + sizeof magic + sizeof format, body - sizeof magic - sizeof format);
    std::uint64_t key = 0;
    std::vector<unsigned char> settingsBytes;
    // Results of these reads are not tested one by one: a failed one leaves the reader failed, and
    // the AtEnd test after the tiles catches it.
    rd.Get(key);
    rd.GetArray(settingsBytes);
    rd.GetArray(r.vertices);
    rd.GetArray(r.indices);
    rd.GetArray(r.areas);
    if (key != NavBakeKey(geometry, settings)) {
        why = fmt::format("was made for other geometry or settings (key {:016x}, wanted {:016x})",
                          key, NavBakeKey(geometry, settings));
        return NavBakeRead::Mismatched;
    }
    // The key's inputs in full: a hash collision can never hand out a wrong mesh.
    if (settingsBytes != SettingsBytes(settings) || r.vertices != geometry.Vertices() ||
        r.indices != geometry.Indices() || r.areas != geometry.Areas()) {
        why = "was made for other geometry or settings";
        return NavBakeRead::Mismatched;
    }
    std::int32_t maxTiles = 0, maxPolys = 0, polygons = 0;
    std::uint32_t tileCount = 0;
    rd.GetBytes(r.params.orig, sizeof r.params.orig);
    rd.Get(r.params.tileWidth);
    rd.Get(r.params.tileHeight);
    rd.Get(maxTiles);
    rd.Get(maxPolys);
    rd.Get(polygons);
    rd.Get(tileCount);
    r.tiles.clear();
    // Each entry is added before its read, so a failed read ends the loop with one empty tile left
    // over. Storage grows only as tiles are read, so a huge tileCount reserves nothing up front.
    for (std::uint32_t i = 0; i < tileCount && rd.GetArray(r.tiles.emplace_back()); ++i) {
        const std::vector<unsigned char>& t = r.tiles.back();
        dtMeshHeader header{};
        if (t.size() < sizeof header) {
            why = fmt::format("tile {} is {} bytes, shorter than its header", i, t.size());
            return NavBakeRead::Damaged;
        }
        // Copied into a local because the tile bytes need not be aligned for the header type.
        std::memcpy(&header, t.data(), sizeof header);
        if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) {
            why =
                fmt::format("tile {} is not Detour tile data of version {}", i, DT_NAVMESH_VERSION);
            return NavBakeRead::Damaged;
        }
    }
    // maxTiles is known to be positive before it is cast to unsigned; a negative value would
    // otherwise turn into a huge limit.
    if (!rd.AtEnd() || r.tiles.size() != tileCount || maxTiles <= 0 || maxPolys <= 0 ||
        polygons <= 0 || tileCount > static_cast<std::uint32_t>(maxTiles)) {
        why = "has fields out of range or of the wrong length";
        return NavBakeRead::Damaged;
    }
    r.params.maxTiles = maxTiles;
    r.params.maxPolys = maxPolys;
    r.polygons = polygons;
    // Takes the caller's settings whole, since buildThreads is not stored in the file.
    r.settings = settings;
    return NavBakeRead::Loaded;
}

}  // namespace engine
