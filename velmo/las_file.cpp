// Reading LAS files: header checks, raw record ranges and record decoding.
#include "las_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every field is copied byte for byte into native integers and doubles, so the reads below only
// give the LAS little-endian values on a little-endian target; anywhere else the build stops here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "LAS fields are read in place as little-endian");

namespace velmo {

namespace {

// Paths longer than this are refused as Refusal::long_path before any open() is tried.
constexpr size_t kMaxPathBytes = 1023;
// These are the two top bits of the point format byte: check_header refuses a file with either bit
// set as LAZ, and parse_header masks them off before storing the format.
constexpr uint8_t kCompressionBits = 0x80 | 0x40;

// Reads a T at byte offset at through memcpy, so fields at unaligned offsets in a header or record
// are read without alignment faults; the caller must keep at + sizeof(T) inside the buffer.
template <typename T> T field(const uint8_t *bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

// pread may return fewer bytes than asked. The loop keeps reading from the advanced offset until
// size bytes are in, and it retries on EINTR. It fails on an error or at end of file (got == 0),
// so on false the buffer may be partly filled.
bool read_fully(int fd, uint64_t at, size_t size, void *buffer)
{
    auto *out = static_cast<uint8_t *>(buffer);
    while (size > 0) {
        ssize_t got = ::pread(fd, out, size, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        at += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

// A zero or non-finite scale would turn every stored integer into the offset alone or into NaN.
bool is_usable_scale(double scale) { return std::isfinite(scale) && scale != 0.0; }

uint16_t minimum_header_size(uint8_t minor)
{
    // Only the 1.4 header carries the extended count and the EVLR fields, so a 1.4 file must
    // declare at least the longer header size.
    return minor >= 4 ? LAS_HEADER_SIZE_14 : LAS_HEADER_SIZE_12;
}

// Why a file was refused; turned into the surveyor's message by open().
enum class Refusal { none, long_path, cannot_open, not_las, version, laz, truncated, inconsistent, unplaceable, too_fine };

// No surveyed coordinate comes near this many metres (or degrees); far
// beyond it the stores' quantisation and every difference of coordinates
// lose their meaning or overflow.
constexpr double kLargestCoordinate = 1e12;
// Steps of the scale a coordinate may be from 0 and still tell two points
// one step apart: the 52 bits of a double's fraction.
constexpr double kMostSteps = 4503599627370496.0;

// h is used only for the version message. check_header stores the version bytes before it refuses
// on them, so that message quotes what the file claimed. Refusal::none yields an empty string.
std::string refusal_text(Refusal refusal, const std::string &path, const LasHeader &h)
{
    switch (refusal) {
    case Refusal::cannot_open:
        return "Cannot open file: " + path;
    case Refusal::not_las:
        return "Not a LAS file: " + path;
    case Refusal::version:
        return "LAS version " + std::to_string(h.version_major) + "." + std::to_string(h.version_minor) +
               " is not read (versions 1.0 to 1.4 are): " + path;
    case Refusal::laz:
        return "LAZ files are not supported: " + path;
    case Refusal::truncated:
        return "LAS file is truncated: " + path;
    case Refusal::inconsistent:
        return "LAS header is inconsistent: " + path;
    case Refusal::long_path:
        return "The path is longer than " + std::to_string(kMaxPathBytes) + " bytes: " + path;
    case Refusal::unplaceable:
        return "LAS scale or offset cannot place points within the limit of 1e12 from the origin and of " +
               std::to_string(int64_t(kMostSteps)) + " (2^52) scale steps, beyond which double precision no longer "
               "tells two points one step apart: " + path;
    case Refusal::too_fine:
        return "LAS scale factor is below 1e-12, finer than any survey measures: " + path;
    case Refusal::none:
        break;
    }
    return std::string();
}

// The fields of the standard header, from at least 227 bytes (375 for 1.4).
void parse_header(const uint8_t *bytes, LasHeader *h)
{
    h->version_major = bytes[LAS_VERSION_MAJOR];
    h->version_minor = bytes[LAS_VERSION_MINOR];
    // The source ID and global encoding are read only from minor version 1 on; for 1.0 files those
    // fields keep whatever h already held.
    if (h->version_minor >= 1) {
        h->file_source_id = field<uint16_t>(bytes, LAS_SOURCE_ID);
        h->global_encoding = field<uint16_t>(bytes, LAS_GLOBAL_ENCODING);
    }
    h->header_size = field<uint16_t>(bytes, LAS_HEADER_SIZE);
    h->offset_to_points = field<uint32_t>(bytes, LAS_POINT_OFFSET);
    h->vlr_count = field<uint32_t>(bytes, LAS_VLR_COUNT);
    h->point_format = bytes[LAS_POINT_FORMAT] & ~kCompressionBits;
    h->record_length = field<uint16_t>(bytes, LAS_RECORD_LENGTH);
    // This is the 32-bit legacy count; for 1.4 files take_extended_count may replace it with the
    // 64-bit one.
    h->point_count = field<uint32_t>(bytes, LAS_LEGACY_COUNT);
    for (int axis = 0; axis < 3; axis++) {
        h->scale[axis] = field<double>(bytes, LAS_SCALE + 8 * axis);
        h->offset[axis] = field<double>(bytes, LAS_OFFSET + 8 * axis);
        // The header box holds max then min for each axis, 16 bytes per axis, so min sits 8 bytes
        // after max.
        h->max[axis] = field<double>(bytes, LAS_BOX + 16 * axis);
        h->min[axis] = field<double>(bytes, LAS_BOX + 16 * axis + 8);
    }
}

// LAS 1.4 keeps a 64-bit count beside the legacy one, which must be 0 or
// agree with it.  Some writers fill only the legacy field; that is accepted.
bool take_extended_count(const uint8_t *bytes, LasHeader *h)
{
    uint64_t legacy = h->point_count;
    uint64_t extended = field<uint64_t>(bytes, LAS_POINT_COUNT);
    h->evlr_offset = field<uint64_t>(bytes, LAS_EVLR_OFFSET);
    h->evlr_count = field<uint32_t>(bytes, LAS_EVLR_COUNT);
    // With legacy 1000, extended 0 keeps 1000 and legacy 0, extended 5,000,000,000 takes the
    // larger count. Legacy 1000 with extended 2000 is refused.
    if (extended == 0)
        return true;
    if (legacy != 0 && legacy != extended)
        return false;
    h->point_count = extended;
    return true;
}

bool numbers_are_sane(const LasHeader &h)
{
    for (int axis = 0; axis < 3; axis++) {
        // All four numbers of each axis are checked, because velmo_read_las_facts hands the header
        // box to callers exactly as it was read.
        if (!is_usable_scale(h.scale[axis]) || !std::isfinite(h.offset[axis]))
            return false;
        if (!std::isfinite(h.min[axis]) || !std::isfinite(h.max[axis]))
            return false;
    }
    return true;
}

// No scanner resolves anything near this (in metres, feet or degrees); far
// below it a tile's extent is so small that the cells of its grid per metre
// are no longer finite.
constexpr double kFinestScale = 1e-12;

bool scales_are_measurable(const LasHeader &h)
{
    // The test is on magnitudes, so a negative scale passes when its size is large enough.
    return std::fabs(h.scale[0]) >= kFinestScale && std::fabs(h.scale[1]) >= kFinestScale &&
           std::fabs(h.scale[2]) >= kFinestScale;
}

// Every stored integer must give a finite coordinate within
// kLargestCoordinate, and one step of the scale must still tell two points
// apart there.
bool coordinates_are_placeable(const LasHeader &h)
{
    for (int axis = 0; axis < 3; axis++) {
        double step = std::fabs(h.scale[axis]);
        // A stored int32 reaches at most 2^31 in magnitude, which bounds every coordinate a record
        // can hold. For example, scale 0.001 and offset 500000 give about 2,647,483.6 here: that
        // is under 1e12 and about 2.6e9 steps, far under 2^52.
        double farthest = std::fabs(h.offset[axis]) + step * 2147483648.0;
        // Both tests are negated, so a NaN from the sum or the division refuses the file instead
        // of passing it.
        if (!(farthest <= kLargestCoordinate) || !(farthest / step < kMostSteps))
            return false;
    }
    return true;
}

// Every VLR must end before the points start; a chain that runs past them
// means the offset or the VLR count lies.
bool vlrs_fit(const std::string &vlrs, uint32_t count)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(vlrs.data());
    uint64_t at = 0;
    for (uint32_t i = 0; i < count; i++) {
        // at is 64-bit and each step adds one header plus at most 65535 bytes, so even 2^32 VLRs
        // cannot overflow it.
        if (at + LAS_VLR_HEADER_SIZE > vlrs.size())
            return false;
        // The 16-bit length of a VLR's data sits at byte 20 of its header, and the next VLR starts
        // right after that data.
        at += LAS_VLR_HEADER_SIZE + field<uint16_t>(bytes, at + 20);
        // Only overrunning the points is refused. The VLRs need not fill the whole gap before the
        // points, and a count of 0 always fits.
        if (at > vlrs.size())
            return false;
    }
    return true;
}

} // namespace

bool las_format_has_colour(uint8_t point_format)
{
    // A field offset of 0 means the format lacks that field; byte 0 of a record always holds X, so
    // no real field can sit there.
    return las_format_layout(point_format).colour != 0;
}

bool las_format_has_time(uint8_t point_format)
{
    return las_format_layout(point_format).time != 0;
}

uint16_t las_format_record_size(uint8_t point_format)
{
    static const uint16_t sizes[11] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
    // These are the minimum record sizes of formats 0 to 10. Any other format gets 0, but
    // check_header refuses formats above 10 before it compares record_length with this size.
    return point_format <= 10 ? sizes[point_format] : 0;
}

LasRecordLayout las_format_layout(uint8_t point_format)
{
    // time, colour, near infrared, waveform packet
    static const LasRecordLayout layouts[11] = {
        {0, 0, 0, 0},   {20, 0, 0, 0},  {0, 20, 0, 0},  {20, 28, 0, 0},
        {20, 0, 0, 28}, {20, 28, 0, 34}, {22, 0, 0, 0}, {22, 30, 0, 0},
        {22, 30, 36, 0}, {22, 0, 0, 30}, {22, 30, 36, 38}};
    return point_format <= 10 ? layouts[point_format] : LasRecordLayout{};
}

namespace {

// What open() learns about a file before the LasFile is made.
struct LasOpening {
    // This stays -1 until ::open succeeds, so LasFile::open knows whether it has a descriptor to
    // close on refusal.
    int fd = -1;
    uint64_t size = 0;
    // check_header fills this step by step. On a version refusal the version fields are set, and
    // they are the only fields refusal_text reads.
    LasHeader header;
    std::string header_bytes;
    std::string vlr_bytes;
};

// Checks, in the order a surveyor would want to hear about them, everything a
// reader relies on before it trusts a single record.
Refusal check_header(LasOpening *o)
{
    // Sized for the 1.4 header and zeroed. A 1.4 file cannot be shorter than this, because
    // header_size must reach the 1.4 size and offset_to_points must lie between header_size and
    // the file size.
    uint8_t bytes[LAS_HEADER_SIZE_14] = {};
    if (o->size < LAS_HEADER_SIZE_12)
        return Refusal::not_las;
    // At most the whole file is read, so a file whose size lies between the 1.2 and 1.4 header
    // sizes is read without running past its end.
    if (!read_fully(o->fd, 0, std::min<uint64_t>(o->size, sizeof bytes), bytes))
        return Refusal::cannot_open;
    if (std::memcmp(bytes, "LASF", 4) != 0)
        return Refusal::not_las;
    o->header.version_major = bytes[LAS_VERSION_MAJOR];
    o->header.version_minor = bytes[LAS_VERSION_MINOR];
    // The version bytes are stored before this test so the refusal message can quote them.
    if (bytes[LAS_VERSION_MAJOR] != 1 || bytes[LAS_VERSION_MINOR] > 4)
        return Refusal::version;
    if (bytes[LAS_POINT_FORMAT] & kCompressionBits)
        return Refusal::laz;
    LasHeader &h = o->header;
    parse_header(bytes, &h);
    // Requiring offset_to_points >= header_size keeps the VLR span, offset_to_points -
    // header_size, from wrapping in read_layout_bytes.
    if (h.point_format > 10 || h.header_size < minimum_header_size(h.version_minor) ||
        h.offset_to_points < h.header_size)
        return Refusal::inconsistent;
    if (h.offset_to_points > o->size)
        return Refusal::truncated;
    if (h.version_minor >= 4 && !take_extended_count(bytes, &h))
        return Refusal::inconsistent;
    // A record shorter than its format's fixed fields would make decode read past the record.
    if (h.record_length < las_format_record_size(h.point_format) || !numbers_are_sane(h))
        return Refusal::inconsistent;
    if (!scales_are_measurable(h))
        return Refusal::too_fine;
    if (!coordinates_are_placeable(h))
        return Refusal::unplaceable;
    // record_length is nonzero here, since every format from 0 to 10 has a positive minimum size.
    // The division bounds point_count so that points_end below cannot overflow 64 bits.
    if (h.point_count > (UINT64_MAX - h.offset_to_points) / h.record_length)
        return Refusal::inconsistent;
    uint64_t points_end = h.offset_to_points + h.point_count * h.record_length;
    // EVLRs that start inside the point records are refused. An evlr_offset at or past the end of
    // the file is left for read_evlrs to reject.
    if (h.evlr_count > 0 && h.evlr_offset != 0 && h.evlr_offset < points_end && h.evlr_offset < o->size)
        return Refusal::inconsistent;
    if (points_end > o->size)
        return Refusal::truncated;
    return Refusal::none;
}

Refusal read_layout_bytes(LasOpening *o)
{
    const LasHeader &h = o->header;
    try {
        // A declared size too large to allocate is reported as an inconsistent header instead of
        // escaping as an exception.
        o->header_bytes.resize(h.header_size);
        o->vlr_bytes.resize(h.offset_to_points - h.header_size);
    } catch (const std::bad_alloc &) {
        return Refusal::inconsistent;
    }
    if (!read_fully(o->fd, 0, o->header_bytes.size(), o->header_bytes.data()) ||
        !read_fully(o->fd, h.header_size, o->vlr_bytes.size(), o->vlr_bytes.data()))
        return Refusal::cannot_open;
    return vlrs_fit(o->vlr_bytes, h.vlr_count) ? Refusal::none : Refusal::inconsistent;
}

Refusal open_and_check(const std::string &path, LasOpening *o)
{
    if (path.empty())
        return Refusal::cannot_open;
    if (path.size() > kMaxPathBytes)
        return Refusal::long_path;
    // Without O_NONBLOCK opening a named pipe would wait for a writer.
    o->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    // Directories, devices and pipes are refused, so st_size is the length of a regular file that
    // the range checks can rely on.
    if (o->fd < 0 || ::fstat(o->fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Refusal::cannot_open;
    o->size = static_cast<uint64_t>(info.st_size);
    Refusal refusal = check_header(o);
    return refusal != Refusal::none ? refusal : read_layout_bytes(o);
}

} // namespace

std::unique_ptr<LasFile> LasFile::open(const std::string &path, std::string *error)
{
    LasOpening o;
    Refusal refusal = open_and_check(path, &o);
    if (refusal != Refusal::none) {
        // No LasFile owns the descriptor yet, so it is closed here.
        if (o.fd >= 0)
            ::close(o.fd);
        if (error)
            *error = refusal_text(refusal, path, o.header);
        return nullptr;
    }
    std::unique_ptr<LasFile> file(new LasFile());
    // From here the LasFile owns the descriptor and closes it in its destructor.
    file->fd_ = o.fd;
    file->file_size_ = o.size;
    file->header_ = o.header;
    file->header_bytes_ = std::move(o.header_bytes);
    file->vlr_bytes_ = std::move(o.vlr_bytes);
    return file;
}

LasFile::~LasFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LasFile::read_records(uint64_t first, uint64_t count, uint8_t *buffer) const
{
    // Written as count > point_count - first so that first + count cannot overflow. A count of 0
    // with first == point_count succeeds and reads nothing.
    if (first > header_.point_count || count > header_.point_count - first)
        return false;
    // check_header bounded offset_to_points + point_count * record_length within 64 bits and
    // within the file, so this offset cannot overflow. buffer must hold count * record_length
    // bytes.
    uint64_t at = header_.offset_to_points + first * header_.record_length;
    return read_fully(fd_, at, count * header_.record_length, buffer);
}

void LasFile::decode(const uint8_t *record, LasPoint *out) const
{
    const uint8_t format = header_.point_format;
    // The layout's offsets depend only on the format, so bytes a longer record_length adds after
    // them are ignored.
    const LasRecordLayout layout = las_format_layout(format);
    out->X = field<int32_t>(record, 0);
    out->Y = field<int32_t>(record, 4);
    out->Z = field<int32_t>(record, 8);
    out->intensity = field<uint16_t>(record, 12);
    // Formats 0 to 5 pack return number and return count in 3 bits each, classification in 5 bits
    // and the scan angle in one signed byte. Formats 6 to 10 use 4 bits each, a full
    // classification byte and a signed 16-bit scan angle, stored as read.
    if (format < 6) {
        out->return_number = record[14] & 0x07;
        out->number_of_returns = (record[14] >> 3) & 0x07;
        out->classification = record[15] & 0x1f;
        out->scan_angle = static_cast<int8_t>(record[16]);
        out->user_data = record[17];
        out->point_source_id = field<uint16_t>(record, 18);
    } else {
        out->return_number = record[14] & 0x0f;
        out->number_of_returns = record[14] >> 4;
        out->classification = record[16];
        out->user_data = record[17];
        out->scan_angle = field<int16_t>(record, 18);
        out->point_source_id = field<uint16_t>(record, 20);
    }
    // A time offset of 0 means the format has no GPS time, so 0 is stored.
    out->gps_time = layout.time ? field<double>(record, layout.time) : 0.0;
    out->has_colour = layout.colour != 0;
    if (out->has_colour) {
        out->red = field<uint16_t>(record, layout.colour);
        out->green = field<uint16_t>(record, layout.colour + 2);
        out->blue = field<uint16_t>(record, layout.colour + 4);
    } else {
        out->red = out->green = out->blue = 0;
    }
}

bool LasFile::read_evlrs(size_t limit, std::string *bytes, uint32_t *count) const
{
    bytes->clear();
    *count = 0;
    uint64_t at = header_.evlr_offset;
    for (uint32_t i = 0; i < header_.evlr_count; i++) {
        uint8_t head[LAS_EVLR_HEADER_SIZE];
        // at > file_size_ is tested first so that file_size_ - at cannot wrap.
        if (at > file_size_ || file_size_ - at < sizeof head || !read_fully(fd_, at, sizeof head, head))
            return false;
        // The 64-bit data length sits at byte 20 of the EVLR header. It is compared with what
        // remains after the header, so no sum here can overflow.
        uint64_t length = field<uint64_t>(head, 20);
        if (length > file_size_ - at - sizeof head)
            return false;
        // Waveform packets belong to the records' original file; they are
        // never carried over.
        bool waveform = std::memcmp(head + 2, "LASF_Spec", 10) == 0 && field<uint16_t>(head, 18) == 65535;
        if (!waveform) {
            // limit caps the total returned, headers included; going over it fails the whole read
            // instead of cutting it short.
            if (bytes->size() + sizeof head + length > limit)
                return false;
            size_t start = bytes->size();
            bytes->append(reinterpret_cast<const char *>(head), sizeof head);
            // The header goes in first, then the string grows by length so the data is read
            // straight into place.
            bytes->resize(start + sizeof head + length);
            if (!read_fully(fd_, at + sizeof head, length, &(*bytes)[start + sizeof head]))
                return false;
            // Only kept EVLRs are counted, so skipped waveform records leave *count below
            // header_.evlr_count.
            ++*count;
        }
        at += sizeof head + length;
    }
    return true;
}

} // namespace velmo
