// A section drawn in its own plane as a DXF file, and a design line read
// back from one into the section's red line.
#include "velmo.h"

#include "c_notation.h"
#include "fixed_decimals.h"
#include "message_text.h"
#include "section_plane.h"
#include "section_state.h"
#include "workspace_state.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

namespace {

// AutoCAD R12: the oldest and most widely read form, with POLYLINE/VERTEX
// rather than LWPOLYLINE.
const DL_Codes::version DXF_VERSION = DL_VERSION_R12;

const char POINTS_LAYER[] = "POINTS";
const char GROUND_LAYER[] = "GROUND";
const char DESIGN_LAYER[] = "DESIGN";

// Colours of the section view: white points, blue ground, red design.
const int WHITE = 7, BLUE = 5, RED = 1;

// Line ends that meet within this (m) are one point of the design line.
const double JOIN_TOLERANCE = 1e-4;

using Chain = std::vector<PlanePoint>;

// ---- export -----------------------------------------------------------------

// What the drawing shows, copied out of the section so no lock is held while
// the file is written, and the magnitude of the world coordinates it was
// computed from.
struct Drawing {
    Chain points;
    Chain ground;
    Chain design;
    double magnitude = 0;
};

double magnitude_with_world(double magnitude, double x, double y, double z)
{
    for (double c : {x, y, z})
        magnitude = magnitude_with(magnitude, c);
    return magnitude;
}

// The records' u and v from their world positions: the float u and v the
// view draws cannot carry a chainage past 16 km, nor a height entered to
// the tenth of a millimetre.
void add_plane_point(const SectionPlane &plane, const velmo_point_t &p, Chain *chain, double *magnitude)
{
    const PlanePoint exact = plane.at(p);
    if (!std::isfinite(exact.u) || !std::isfinite(exact.v))
        return;
    chain->push_back(exact);
    *magnitude = magnitude_with_world(*magnitude, p.x, p.y, p.z);
}

Chain plane_points(const SectionPlane &plane, const Array *list, double *magnitude)
{
    Chain chain;
    for (size_t i = 0; list && i < array_size(list); i++) {
        void *item = nullptr;
        if (array_get_at(list, i, &item) == CC_OK && item)
            add_plane_point(plane, *static_cast<const velmo_point_t *>(item), &chain, magnitude);
    }
    return chain;
}

Chain plane_points(const SectionPlane &plane, const std::vector<velmo_point_t> &points, double *magnitude)
{
    Chain chain;
    for (const velmo_point_t &p : points)
        add_plane_point(plane, p, &chain, magnitude);
    return chain;
}

// The points are those of the clouds and ranges as they are now, whatever
// the section showed before they changed.
Drawing section_drawing(wks_t *wks, section_t *section)
{
    Drawing drawing;
    drawing.magnitude = magnitude_with_world(0, section->center[0], section->center[1], section->center[2]);
    for (const GroundPoint &p : section_ground_line(wks, section, true))
        if (std::isfinite(p.u) && std::isfinite(p.v)) {
            drawing.ground.push_back({p.u, p.v});
            drawing.magnitude = magnitude_with_world(drawing.magnitude, p.x, p.y, p.z);
        }
    const SectionPlane plane(section);
    drawing.points = plane_points(plane, section_current_points(wks, section), &drawing.magnitude);
    std::lock_guard<std::mutex> guard(section->state->lock);
    drawing.design = plane_points(plane, section->red_line, &drawing.magnitude);
    return drawing;
}

void write_tables(DL_Dxf &dxf, DL_WriterA &out)
{
    dxf.writeHeader(out);
    out.sectionEnd();
    out.sectionTables();
    dxf.writeVPort(out);
    out.tableLinetypes(3);
    dxf.writeLinetype(out, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(out, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(out, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    out.tableEnd();
    out.tableLayers(4);
    dxf.writeLayer(out, DL_LayerData("0", 0), DL_Attributes("", WHITE, -1, 15, "CONTINUOUS"));
    dxf.writeLayer(out, DL_LayerData(POINTS_LAYER, 0), DL_Attributes("", WHITE, -1, 15, "CONTINUOUS"));
    dxf.writeLayer(out, DL_LayerData(GROUND_LAYER, 0), DL_Attributes("", BLUE, -1, 15, "CONTINUOUS"));
    dxf.writeLayer(out, DL_LayerData(DESIGN_LAYER, 0), DL_Attributes("", RED, -1, 15, "CONTINUOUS"));
    out.tableEnd();
    out.tableStyle(1);
    dxf.writeStyle(out, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    out.tableEnd();
    dxf.writeView(out);
    dxf.writeUcs(out);
    out.tableAppid(1);
    dxf.writeAppid(out, "ACAD");
    out.tableEnd();
    out.sectionEnd();
    out.sectionBlocks();
    dxf.writeBlock(out, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(out, "*Model_Space");
    dxf.writeBlock(out, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(out, "*Paper_Space");
    out.sectionEnd();
}

void write_polyline(DL_Dxf &dxf, DL_WriterA &out, const Chain &chain, const char *layer)
{
    if (chain.size() < 2)
        return;
    dxf.writePolyline(out, DL_PolylineData(int(chain.size()), 0, 0, 0), DL_Attributes(layer, 256, -1, -1, "BYLAYER"));
    for (const PlanePoint &p : chain)
        dxf.writeVertex(out, DL_VertexData(p.u, p.v, 0.0));
    dxf.writePolylineEnd(out);
}

// The drawing's numbers are written to the micrometre.
const int MICROMETRES = 6;

// The library prints a real with sixteen decimals, so a height measured as
// 100.1 reads "100.0999999999999943", and a chainage computed back from the
// world "40023.4560000002093147".  Ours prints it to the micrometre, rounded
// as the DMX files round it, without trailing zeros: "100.1", "40023.456".
class MicrometreWriter : public DL_WriterA {
public:
    // magnitude: of the world coordinates the drawing's numbers come from.
    MicrometreWriter(const char *path, DL_Codes::version version, double magnitude)
        : DL_WriterA(path, version), magnitude_(magnitude)
    {
    }

    void dxfReal(int gc, double value) const override
    {
        if (!std::isfinite(value)) {
            DL_WriterA::dxfReal(gc, value);
            return;
        }
        std::string number = fixed_decimals(value, MICROMETRES, magnitude_);
        while (number.back() == '0' && number[number.size() - 2] != '.')
            number.pop_back();
        dxfString(gc, number);
    }

private:
    double magnitude_;
};

void write_drawing(const Drawing &drawing, const std::string &path)
{
    DL_Dxf dxf;
    // Opening through the library sets the drawing's version, which only it
    // can; the file is then written afresh by our writer.
    if (!std::unique_ptr<DL_WriterA>(dxf.out(path.c_str(), DXF_VERSION)))
        return;
    auto out = std::make_unique<MicrometreWriter>(path.c_str(), DXF_VERSION, drawing.magnitude);
    if (out->openFailed())
        return;
    write_tables(dxf, *out);
    out->sectionEntities();
    DL_Attributes points(POINTS_LAYER, 256, -1, -1, "BYLAYER");
    for (const PlanePoint &p : drawing.points)
        dxf.writePoint(*out, DL_PointData(p.u, p.v, 0.0), points);
    write_polyline(dxf, *out, drawing.ground, GROUND_LAYER);
    write_polyline(dxf, *out, drawing.design, DESIGN_LAYER);
    out->sectionEnd();
    out->dxfEOF();
    out->close();
}

// ---- the file's shape --------------------------------------------------------

std::string trimmed(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool integer(const std::string &text, long long *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

// A count as every reader reads it alike: digits alone, no sign, no
// trailing characters.
bool plain_count(const std::string &text, long long *value)
{
    if (text.empty() || text.size() > 18)
        return false;
    *value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        *value = *value * 10 + (c - '0');
    }
    return true;
}

// The counts the reader sizes its buffers by: vertices of LWPOLYLINE and
// LEADER, loops and edges of HATCH, knots and points of SPLINE.
bool sizing_count(const std::string &entity, long long code)
{
    if (entity == "LWPOLYLINE")
        return code == 90;
    if (entity == "HATCH")
        return code == 91 || code == 93;
    if (entity == "SPLINE")
        return code >= 72 && code <= 74;
    return entity == "LEADER" && code == 76;
}

// Real DXF lines are short; a file without line ends must not be read
// whole into one line.
const size_t kLongestLine = 65536;
// The reader keeps a line in a buffer of 1,024 bytes and takes what does not
// fit as the next line; every line it is handed fits with room to spare.
const size_t kReaderLine = 1000;

bool bounded_line(std::istream &in, std::string *line)
{
    line->clear();
    std::streambuf *buffer = in.rdbuf();
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        if (c == '\n')
            return true;
        if (line->size() >= kLongestLine)
            return false;
        line->push_back(char(c));
    }
    return !line->empty();
}

// A coordinate (group codes 10 to 39) must be a number the reader can hold:
// "inf", "nan" or 1e400 would reach the section as infinities.
bool coordinate_code(long long code)
{
    return code >= 10 && code <= 39;
}

// A number with a decimal point whatever the locale, as the reader reads it;
// one too small for a double is 0, however it is written.
bool finite_number(const std::string &text, double *value)
{
    return read_c_number(text.c_str(), value) == text.c_str() + text.size() && std::isfinite(*value);
}

// A coordinate in the shortest form that reads back as the same double.
std::string plain_value(long long code, const std::string &value)
{
    double number = 0;
    char text[32];
    if (!coordinate_code(code) || !finite_number(value, &number))
        return value;
    auto [end, error] = std::to_chars(text, text + sizeof text, number);
    return error == std::errc() ? std::string(text, end) : value;
}

// Line vertices the pair adds: each VERTEX of a POLYLINE, each point of an
// LWPOLYLINE, the two ends of a LINE.
size_t vertices_of(const std::string &entity, long long code, const std::string &value)
{
    if (code == 0 && value == "VERTEX")
        return 1;
    if (code == 0 && value == "LINE")
        return 2;
    return entity == "LWPOLYLINE" && code == 10 ? 1 : 0;
}

// The entities a design line is drawn with, and the marks around them.  The
// reader is handed these alone, so what it would keep of any other entity (a
// hatch's edges, a spline's knots) costs no memory.
bool design_entity(const std::string &name)
{
    static const char *const names[] = {"SECTION", "ENDSEC", "BLOCK",  "ENDBLK", "LINE", "LWPOLYLINE",
                                        "POLYLINE", "VERTEX", "SEQEND", "POINT",  "EOF"};
    return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return name == n; });
}

// The length of the UTF-8 character at text[at], or 0 when none starts
// there (a stray byte, an overlong form, a surrogate, a cut character).
size_t utf8_length(const std::string &text, size_t at)
{
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned first = byte(at);
    if (first < 0x80)
        return 1;
    const size_t length = first < 0xC2 ? 0 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF5 ? 4 : 0;
    // The second byte's range where the first alone does not settle it.
    const unsigned low = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
    const unsigned high = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
    for (size_t i = 1; i < length; i++) {
        const unsigned b = byte(at + i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// Text of the file quoted in a message, at most most characters of it, in
// UTF-8 the program can show: one byte that is not UTF-8 would blank the
// whole message in its window.  Such a byte is written "\xHH", as every
// message of the engine writes it; control characters show as "?".
std::string quoted_text(const std::string &text, size_t most)
{
    std::string quoted;
    for (size_t at = 0, count = 0; at < text.size() && count < most; count++) {
        const auto first = static_cast<unsigned char>(text[at]);
        const size_t length = utf8_length(text, at);
        if (length == 0)
            quoted += readable_text(text.substr(at, 1));
        else if (first < 0x20 || first == 0x7F)
            quoted += '?';
        else
            quoted.append(text, at, length);
        at += std::max<size_t>(length, 1);
    }
    return quoted;
}

std::string at_line(long long number)
{
    return "line " + std::to_string(number);
}

// Text DXF is a list of line pairs, a group code and its value, opening with
// a code (0 before SECTION, or 999 before a comment) and closed by 0 / EOF.
// The file is read pair by pair and each pair is checked before anything
// uses it; the pairs a design line is read from are handed on to the DXF
// reader as they pass, in a plain form that it reads as they were checked.
// The reading stops at the end marker, at the first line that is no part of
// a DXF pair, and as soon as the drawing has more line vertices than
// most_vertices.  A count no file of its size could hold (the reader would
// allocate memory for it) is a fault.
class DxfPairs {
public:
    DxfPairs(std::istream &in, long long size, size_t most_vertices)
        : in_(in), largest_(std::max<long long>(65535, size / 2)), most_vertices_(most_vertices)
    {
    }

    // The next pair for the reader, as its two lines; false when there is
    // none (the end marker was handed on, or the file is at fault).
    bool next(std::string *text)
    {
        while (damage_.empty() && read_pair(text))
            if (!text->empty())
                return true;
        return false;
    }

    // Why the file cannot be taken as a text DXF file, or "" when it can;
    // reads on as far as that takes.
    std::string verdict()
    {
        std::string unused;
        while (read_pair(&unused)) {
        }
        return fault_.empty() ? damage_ : fault_;
    }

    void stop(const std::string &why)
    {
        if (fault_.empty())
            fault_ = why;
        ended_ = true;
    }

    // The entity the reader is taking in now.  It takes an entity in when
    // the pair that opens the next one reaches it, so this is the entity
    // handed on before the latest: how an LWPOLYLINE is told from a
    // POLYLINE, which the reader hands over alike.
    const std::string &entity_taken_in() const { return taken_in_; }

private:
    std::istream &in_;
    const long long largest_;
    const size_t most_vertices_;
    std::string code_line_, value_line_, entity_, damage_, fault_;
    std::string handed_entity_, taken_in_;
    size_t vertices_ = 0, claimed_ = 0;
    long long line_ = 1;
    bool ended_ = false;
    bool section_opened_ = false;

    // Reads and checks one pair, and sets *text to what the reader is
    // handed of it (nothing when it is not handed on); false when the
    // reading has ended.
    bool read_pair(std::string *text)
    {
        text->clear();
        long long code = -1;
        if (ended_ || !read_code(&code))
            return false;
        const std::string value = trimmed(value_line_);
        const long long value_at = line_ + 1;
        line_ += 2;
        const bool handed = handed_on(code, value);
        section_opened_ = code == 0 && value == "SECTION";
        if (code == 0)
            entity_ = value;
        // A damaged value is told only once the file is known to be whole:
        // in a file cut short it is just the cut.
        if (damage_.empty())
            damage_ = value_fault(code, value, value_at, handed);
        if (code == 0 && value == "EOF")
            ended_ = true;
        // The reader clears room for every vertex a polyline claims.
        long long claim = 0;
        if (handed && damage_.empty() && sizing_count(entity_, code) && plain_count(value, &claim))
            claimed_ += std::min(size_t(claim), SIZE_MAX - claimed_);
        vertices_ += vertices_of(entity_, code, value);
        if (vertices_ > most_vertices_ || claimed_ > most_vertices_) {
            stop("The drawing " + std::string(vertices_ > most_vertices_ ? "has" : "claims") + " more than " +
                 std::to_string(most_vertices_) + " line vertices; a design line may have at most that many.");
            return false;
        }
        if (handed && damage_.empty()) {
            *text = std::to_string(code) + "\n" + plain_value(code, value) + "\n";
            if (code == 0) {
                taken_in_ = handed_entity_;
                handed_entity_ = value;
            }
        }
        return true;
    }

    // The pair's two lines, and its group code; false when they are none.
    bool read_code(long long *code)
    {
        const bool first = line_ == 1;
        value_line_.clear();
        if (!bounded_line(in_, &code_line_) || !bounded_line(in_, &value_line_)) {
            stop(unread_fault());
            return false;
        }
        if (first && code_line_.compare(0, 3, "\xEF\xBB\xBF") == 0)
            code_line_.erase(0, 3);
        if (holds_nul(code_line_, line_))
            return false;
        if (!integer(trimmed(code_line_), code) || *code < 0 || *code > 1071 ||
            (first && *code != 0 && *code != 999)) {
            stop("It is not a DXF text file: " + at_line(line_) + " is not a group code.");
            return false;
        }
        return !holds_nul(value_line_, line_ + 1);
    }

    // A NUL ends a line for the reader and not for this check.
    bool holds_nul(const std::string &text, long long line)
    {
        if (text.find('\0') == std::string::npos)
            return false;
        stop("It is damaged: " + at_line(line) + " holds a NUL byte.");
        return true;
    }

    // Whether the pair goes to the reader: the section names, and the pairs
    // of design entities; comments (999), settings (9) and extended data
    // (1000 and up) never do.
    bool handed_on(long long code, const std::string &value) const
    {
        if (code == 0)
            return design_entity(value);
        if (code == 9 || code == 999 || code >= 1000)
            return false;
        if (entity_ == "SECTION")
            return section_opened_ && code == 2;
        return design_entity(entity_) && entity_ != "ENDSEC" && entity_ != "EOF";
    }

    // What is wrong with the value of a pair on the given line, or "".
    std::string value_fault(long long code, const std::string &value, long long line, bool handed) const
    {
        long long number = 0;
        double coordinate = 0;
        if (sizing_count(entity_, code)) {
            if (!plain_count(value, &number))
                return "It is damaged: the count \"" + quoted_text(value, 40) + "\" on " + at_line(line) +
                       " is not a whole number.";
            if (number > largest_)
                return "It is damaged: " + at_line(line) + " claims " + value +
                       " items, more than a file of its size holds.";
        }
        if (coordinate_code(code) && !finite_number(value, &coordinate))
            return "It is damaged: the coordinate \"" + quoted_text(value, 40) + "\" on " + at_line(line) +
                   " is not a finite number.";
        if (handed && value.size() > kReaderLine)
            return "It is damaged: " + at_line(line) + " is longer than " + std::to_string(kReaderLine) +
                   " bytes, more than the DXF reader takes.";
        return "";
    }

    // Why the file ran out before its end marker.
    std::string unread_fault() const
    {
        if (code_line_.size() >= kLongestLine || value_line_.size() >= kLongestLine)
            return "It is not a DXF text file: " +
                   at_line(code_line_.size() >= kLongestLine ? line_ : line_ + 1) + " is longer than " +
                   std::to_string(kLongestLine) + " bytes.";
        return "It is cut short: it ends at " + at_line(line_) + " without the DXF end marker (0, EOF).";
    }
};

// The pairs handed on, as the stream the DXF reader reads.
class CheckedText : public std::streambuf {
public:
    explicit CheckedText(DxfPairs &pairs) : pairs_(pairs) {}

protected:
    int_type underflow() override
    {
        try {
            if (!pairs_.next(&text_))
                return traits_type::eof();
        } catch (...) {
            // The reader reads on after a stream error; the end stops it.
            pairs_.stop("There is not enough memory to read it.");
            return traits_type::eof();
        }
        setg(text_.data(), text_.data(), text_.data() + text_.size());
        return traits_type::to_int_type(text_[0]);
    }

private:
    DxfPairs &pairs_;
    std::string text_;
};

// Why the file cannot be opened for reading, or "".
std::string opening_fault(const std::string &path, std::ifstream *in, long long *size)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return "The file does not exist.";
    if (!std::filesystem::is_regular_file(path, ec))
        return "It is not a regular file.";
    in->open(path, std::ios::binary | std::ios::ate);
    if (!*in)
        return std::string("The file cannot be read: ") + std::strerror(errno) + ".";
    *size = static_cast<long long>(in->tellg());
    if (*size <= 0)
        return "The file is empty.";
    in->seekg(0);
    return "";
}

// Whether a file written here reads back as a whole text DXF file.
bool sound_dxf(const std::string &path)
{
    std::ifstream in;
    long long size = 0;
    if (!opening_fault(path, &in, &size).empty())
        return false;
    return DxfPairs(in, size, SIZE_MAX).verdict().empty();
}

// ---- import -----------------------------------------------------------------

bool same_layer(const std::string &a, const char *b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == y;
           });
}

// A line of the drawing, whether it was drawn on the design layer, and
// what the surveyor finds it by in the drawing: its entity, its handle (0
// when the file gives none the reader can hold) and its layer.
struct Piece {
    bool design;
    Chain chain;
    const char *kind;
    int handle;
    std::string layer;
};

// Collects LINE, LWPOLYLINE and POLYLINE entities of the model space; blocks,
// paper space and polygon meshes are not part of a design line.
class DesignReader : public DL_CreationAdapter {
public:
    explicit DesignReader(const DxfPairs &pairs) : pairs_(pairs) {}

    std::vector<Piece> pieces;
    // A line reached farther from the section than any section reaches.
    bool too_far = false;

    void addBlock(const DL_BlockData &) override
    {
        close_polyline();
        in_block_ = true;
    }
    void endBlock() override
    {
        close_polyline();
        in_block_ = false;
    }

    void addLine(const DL_LineData &data) override
    {
        polyline_open_ = false;
        if (!wanted())
            return;
        Piece piece = new_piece("LINE");
        add_point(piece.chain, data.x1, data.y1);
        add_point(piece.chain, data.x2, data.y2);
        pieces.push_back(std::move(piece));
    }

    void addPolyline(const DL_PolylineData &data) override
    {
        close_polyline();
        const int mesh = 16 | 64;
        polyline_open_ = wanted() && !(data.flags & mesh);
        polyline_closed_ = data.flags & 1;
        if (polyline_open_)
            pieces.push_back(new_piece(pairs_.entity_taken_in() == "LWPOLYLINE" ? "LWPOLYLINE" : "POLYLINE"));
    }

    void addVertex(const DL_VertexData &data) override
    {
        if (polyline_open_)
            add_point(pieces.back().chain, data.x, data.y);
    }

    void addPoint(const DL_PointData &) override { close_polyline(); }
    void endSequence() override { close_polyline(); }

    void finish() { close_polyline(); }

private:
    const DxfPairs &pairs_;
    bool in_block_ = false;
    bool polyline_open_ = false;
    bool polyline_closed_ = false;

    bool wanted() { return !in_block_ && !getAttributes().isInPaperSpace(); }

    Piece new_piece(const char *kind)
    {
        const DL_Attributes attributes = getAttributes();
        return {same_layer(attributes.getLayer(), DESIGN_LAYER), {}, kind, std::max(attributes.getHandle(), 0),
                attributes.getLayer()};
    }

    void add_point(Chain &chain, double u, double v)
    {
        if (std::fabs(u) <= MEASUREMENT_LIMIT && std::fabs(v) <= MEASUREMENT_LIMIT)
            chain.push_back({u, v});
        else
            too_far = true;
    }

    void close_polyline()
    {
        if (polyline_open_ && polyline_closed_ && pieces.back().chain.size() > 2)
            pieces.back().chain.push_back(pieces.back().chain.front());
        polyline_open_ = false;
    }
};

// A drawing of ours carries the design on its own layer, beside the ground
// and the points; any other drawing is taken whole.
std::vector<Piece> design_lines(std::vector<Piece> pieces)
{
    bool has_design = std::any_of(pieces.begin(), pieces.end(),
                                  [](const Piece &p) { return p.design; });
    std::vector<Piece> lines;
    for (Piece &p : pieces)
        if (p.chain.size() >= 2 && (!has_design || p.design))
            lines.push_back(std::move(p));
    return lines;
}

std::vector<Chain> chains_of(std::vector<Piece> lines)
{
    std::vector<Chain> chains;
    for (Piece &line : lines)
        chains.push_back(std::move(line.chain));
    return chains;
}

using EndKey = std::pair<long long, long long>;

EndKey end_key(const PlanePoint &p)
{
    return {std::llround(p.u / JOIN_TOLERANCE), std::llround(p.v / JOIN_TOLERANCE)};
}

bool same_point(const PlanePoint &a, const PlanePoint &b)
{
    return end_key(a) == end_key(b);
}

// Joins the drawing's lines into one design line running left to right,
// whatever order and direction they were drawn in: each line is turned to
// run left to right, the leftmost unused line starts, and a line whose end
// meets the current end continues it (vertical kerb faces included).
class DesignLine {
public:
    explicit DesignLine(std::vector<Chain> chains) : chains_(std::move(chains)), used_(chains_.size(), false)
    {
        for (size_t i = 0; i < chains_.size(); i++) {
            if (chains_[i].back().u < chains_[i].front().u)
                std::reverse(chains_[i].begin(), chains_[i].end());
            ends_.insert({end_key(chains_[i].front()), i});
            ends_.insert({end_key(chains_[i].back()), i});
            order_.push_back(i);
        }
        std::stable_sort(order_.begin(), order_.end(),
                         [this](size_t a, size_t b) { return chains_[a].front().u < chains_[b].front().u; });
    }

    Chain join()
    {
        Chain line;
        for (size_t start : order_) {
            for (size_t next = start; next != NONE && !used_[next]; next = meeting(line.back()))
                append(line, next);
        }
        return line;
    }

private:
    static const size_t NONE = size_t(-1);
    std::vector<Chain> chains_;
    std::vector<bool> used_;
    std::multimap<EndKey, size_t> ends_;
    std::vector<size_t> order_;

    size_t meeting(const PlanePoint &end) const
    {
        auto range = ends_.equal_range(end_key(end));
        for (auto it = range.first; it != range.second; ++it)
            if (!used_[it->second])
                return it->second;
        return NONE;
    }

    void append(Chain &line, size_t index)
    {
        used_[index] = true;
        Chain &chain = chains_[index];
        if (!line.empty() && !same_point(chain.front(), line.back()) && same_point(chain.back(), line.back()))
            std::reverse(chain.begin(), chain.end());
        bool joined = !line.empty() && same_point(chain.front(), line.back());
        line.insert(line.end(), chain.begin() + (joined ? 1 : 0), chain.end());
    }
};

// The lines of a DXF file a design line is made of, or why there are none.
std::string read_design(const std::string &path, std::vector<Piece> *lines)
{
    std::ifstream in;
    long long size = 0;
    std::string fault = opening_fault(path, &in, &size);
    if (!fault.empty())
        return fault;
    DxfPairs pairs(in, size, VELMO_DESIGN_LINE_MAX);
    DesignReader reader(pairs);
    bool taken = true;
    try {
        CheckedText text(pairs);
        std::istream stream(&text);
        DL_Dxf dxf;
        dxf.in(stream, &reader);
    } catch (...) {
        taken = false;
    }
    fault = pairs.verdict();
    if (!fault.empty())
        return fault;
    if (!taken)
        return "It is damaged: the DXF reader could not take it.";
    reader.finish();
    if (reader.too_far)
        return "A line of the drawing lies farther than " + std::to_string(long(MEASUREMENT_LIMIT / 1000)) +
               " km from the section's centre; no section reaches that far.";
    *lines = design_lines(std::move(reader.pieces));
    if (lines->empty())
        return "The drawing holds no line of two or more points in its model space.";
    return "";
}

// ---- reach ------------------------------------------------------------------

// How far (m) beyond what a section spans its design line may be drawn: a
// template wider than the section's window, a deep cut or a high fill.  A
// drawing in map coordinates lies hundreds of kilometres off.
const double REACH_MARGIN = 100.0;

// Where a design line of the section may lie: its width range, and the
// heights it is known to span, each widened by REACH_MARGIN on both sides.
// A section that knows no heights (no measurements, in a workspace without
// clouds) has its offsets judged alone.
struct Reach {
    double u[2];
    double v[2];
    bool heights_known;
};

const double NO_RANGE[2] = {HUGE_VAL, -HUGE_VAL};

void widen_to(double range[2], double value)
{
    range[0] = std::min(range[0], value);
    range[1] = std::max(range[1], value);
}

void add_heights(const Array *list, double range[2])
{
    for (size_t i = 0; list && i < array_size(list); i++) {
        void *item = nullptr;
        if (array_get_at(list, i, &item) == CC_OK && item && std::isfinite(static_cast<velmo_point_t *>(item)->v))
            widen_to(range, static_cast<velmo_point_t *>(item)->v);
    }
}

// The heights the surveyor measured on the section.
void measured_heights(section_t *section, double range[2])
{
    std::lock_guard<std::mutex> guard(section->state->lock);
    add_heights(section->measurements, range);
}

// The heights of the workspace's clouds: a vertical section's v is world z.
void cloud_heights(const wks_t *wks, double range[2])
{
    for (size_t i = 0; wks && i < array_size(wks->clouds); i++) {
        void *item = nullptr;
        if (array_get_at(wks->clouds, i, &item) != CC_OK || !item)
            continue;
        const auto *cloud = static_cast<const velmo_t *>(item);
        if (__atomic_load_n(&cloud->state->point_count, __ATOMIC_ACQUIRE) == 0 || !(cloud->box[2] <= cloud->box[5]))
            continue;
        widen_to(range, cloud->box[2]);
        widen_to(range, cloud->box[5]);
    }
}

// The heights a vertical section's design line is judged by: those of the
// clouds' tiles its slab meets, and of its measurements.  Neither changes
// when its points are computed or released, so a drawing gets the same
// verdict whether the section is shown or not.  Nothing is read from the
// clouds: a task may be changing them.
void section_heights(section_t *section, double range[2])
{
    const wks_t *wks = section->state->workspace;
    section_tile_heights(wks, section, range);
    measured_heights(section, range);
    if (!(range[0] <= range[1]))
        cloud_heights(wks, range);
}

Reach section_reach(section_t *section)
{
    Reach reach{{section->width_range[0], section->width_range[1]}, {NO_RANGE[0], NO_RANGE[1]}, true};
    if (section->type == SECTION_HORIZONTAL) {
        // A map turned to the section: its window is square.
        reach.v[0] = reach.u[0];
        reach.v[1] = reach.u[1];
    } else {
        section_heights(section, reach.v);
        reach.heights_known = reach.v[0] <= reach.v[1];
    }
    for (double *range : {reach.u, reach.v}) {
        range[0] -= REACH_MARGIN;
        range[1] += REACH_MARGIN;
    }
    return reach;
}

// Whether the segment from a to b passes through the reach (clipped against
// each range in turn).
bool within_reach(const PlanePoint &a, const PlanePoint &b, const Reach &reach)
{
    double first = 0, last = 1;
    const double start[2] = {a.u, a.v}, step[2] = {b.u - a.u, b.v - a.v};
    for (int k = 0; k < (reach.heights_known ? 2 : 1); k++) {
        const double *range = k == 0 ? reach.u : reach.v;
        if (step[k] == 0) {
            if (start[k] < range[0] || start[k] > range[1])
                return false;
            continue;
        }
        double enter = (range[0] - start[k]) / step[k], leave = (range[1] - start[k]) / step[k];
        if (enter > leave)
            std::swap(enter, leave);
        first = std::max(first, enter);
        last = std::min(last, leave);
        if (first > last)
            return false;
    }
    return true;
}

bool chain_within_reach(const Chain &chain, const Reach &reach)
{
    for (size_t i = 1; i < chain.size(); i++)
        if (within_reach(chain[i - 1], chain[i], reach))
            return true;
    return false;
}

std::string span_text(const char *what, const double range[2])
{
    return std::string(what) + " " + c_number_text(range[0], 3) + " to " + c_number_text(range[1], 3) + " m";
}

// What the section's u and v are called.
std::pair<const char *, const char *> axis_words(const section_t *section)
{
    if (section->type == SECTION_LONGITUDE)
        return {"chainages", "elevations"};
    if (section->type == SECTION_HORIZONTAL)
        return {"offsets across the section", "distances along it"};
    return {"offsets", "elevations"};
}

const char DRAWN_IN_PLANE[] = " A section's design line is drawn in offset and elevation in the section's own plane, not "
                              "in map coordinates.";

// Where lines lie, as "offsets ... m, elevations ... m".
std::string where_text(const section_t *section, const std::vector<const Chain *> &chains)
{
    double u[2] = {NO_RANGE[0], NO_RANGE[1]}, v[2] = {NO_RANGE[0], NO_RANGE[1]};
    for (const Chain *chain : chains)
        for (const PlanePoint &p : *chain) {
            widen_to(u, p.u);
            widen_to(v, p.v);
        }
    const auto [u_word, v_word] = axis_words(section);
    return span_text(u_word, u) + ", " + span_text(v_word, v);
}

std::string reach_text(const section_t *section, const Reach &reach)
{
    const auto [u_word, v_word] = axis_words(section);
    return span_text(u_word, reach.u) +
           (reach.heights_known ? ", " + span_text(v_word, reach.v) : "; its heights are not known");
}

std::string point_text(const PlanePoint &p)
{
    return "(" + c_number_text(p.u, 3) + ", " + c_number_text(p.v, 3) + ")";
}

// A line as the surveyor finds it in the drawing.
std::string line_text(const Piece &line)
{
    std::string text = std::string(line.kind) + " (";
    if (line.handle > 0) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", unsigned(line.handle));
        text += "handle " + std::string(handle) + ", ";
    }
    return text + "layer \"" + quoted_text(line.layer, 40) + "\") from " + point_text(line.chain.front()) + " to " +
           point_text(line.chain.back());
}

// Why the drawing is no design line of the section, or "" when every one
// of its lines comes within the section's reach.  A drawing wholly
// elsewhere is told by where it lies; a stray line among lines within
// reach (one left in map coordinates) by that line, so it can be found.
std::string out_of_reach(section_t *section, const std::vector<Piece> &lines)
{
    const Reach reach = section_reach(section);
    std::vector<const Chain *> strays;
    const Piece *first_stray = nullptr;
    for (const Piece &line : lines)
        if (!chain_within_reach(line.chain, reach)) {
            strays.push_back(&line.chain);
            first_stray = first_stray ? first_stray : &line;
        }
    if (!first_stray)
        return "";
    if (strays.size() == lines.size())
        return "Its lines lie at " + where_text(section, strays) +
               ", and none comes within reach of the section (" + reach_text(section, reach) + ")." + DRAWN_IN_PLANE;
    return "Its " + line_text(*first_stray) + " lies at " + where_text(section, {&first_stray->chain}) +
           ", out of reach of the section (" + reach_text(section, reach) +
           "); every line of a design line must come within it." + DRAWN_IN_PLANE;
}

Array *red_line_records(section_t *section, const Chain &line)
{
    Array *records = nullptr;
    if (array_new(&records) != CC_OK)
        return nullptr;
    for (const PlanePoint &p : line) {
        auto *record = static_cast<velmo_point_t *>(calloc(1, sizeof(velmo_point_t)));
        if (!record || array_add(records, record) != CC_OK) {
            free(record);
            free_point_records(records);
            return nullptr;
        }
        record->u = float(p.u);
        record->v = float(p.v);
        record->w = 0.0f;
        record->red = 255;
        // From the drawing's own numbers: the floats cannot carry them.
        section_unproject(section, p.u, p.v, 0.0, record);
    }
    return records;
}

} // namespace

} // namespace velmo

using namespace velmo;

// Section points on "POINTS", the ground line on "GROUND" and the red line on
// "DESIGN", in the section's (u, v); the last argument is reserved.
int section_export_dxf(wks_t *wks, section_t *section, const char *path, int /*flags*/)
{
    if (!wks || !section || !section->state)
        return 0;
    if (!path_ok(path))
        return section_file_failure(section, path ? "The file's path is empty or too long." : "No file was given.");
    Drawing drawing;
    try {
        drawing = section_drawing(wks, section);
    } catch (const std::exception &e) {
        return section_file_failure(section, e.what());
    }
    if (drawing.points.empty() && drawing.ground.size() < 2 && drawing.design.size() < 2)
        return section_file_failure(section, "The section has no points, ground line or design line to export.");
    std::string target = path, part = target + ".part";
    // The writer does not say why it cannot open a file; a missing or
    // read-only folder is found here.
    FILE *probe = std::fopen(part.c_str(), "wb");
    if (!probe)
        return section_file_failure(section, cannot_write(target, errno));
    std::fclose(probe);
    try {
        write_drawing(drawing, part);
    } catch (...) {
    }
    int error = 0;
    if (!sound_dxf(part) || (std::rename(part.c_str(), target.c_str()) != 0 && (error = errno) != 0)) {
        std::remove(part.c_str());
        return section_file_failure(section, cannot_write(target, error));
    }
    section->state->file_message.clear();
    return 1;
}

// Replaces the red line with the design drawn in a DXF file (the "DESIGN"
// layer when it has one, else every line), and saves it in the project.  A
// file that is not a complete DXF or holds no line leaves the red line as it
// was.
int section_import_dxf(section_t *section, const char *path)
{
    if (!section || !section->state)
        return 0;
    if (!path_ok(path))
        return section_file_failure(section, path ? "The file's path is empty or too long." : "No file was given.");
    std::vector<Piece> lines;
    std::string fault = read_design(path, &lines);
    try {
        if (fault.empty())
            fault = out_of_reach(section, lines);
    } catch (...) {
        fault = "There is not enough memory to judge where it lies.";
    }
    if (!fault.empty())
        return section_file_failure(section, "\"" + std::string(path) + "\" was not imported. " + fault);
    Array *fresh = red_line_records(section, DesignLine(chains_of(std::move(lines))).join());
    if (!fresh)
        return section_file_failure(section, "Out of memory for the design line.");
    section->state->file_message.clear();
    {
        // The old records stay readable: the GUI may be drawing them now.
        std::lock_guard<std::mutex> guard(section->state->lock);
        section_replace_array(section, &section->red_line, fresh);
    }
    section_save_data(section);
    return 1;
}
