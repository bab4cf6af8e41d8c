// Roads of the workspace: a ".pm" file for the centre line, and a road file
// in the project's data folder for everything the ".pm" formats cannot hold.
#include "velmo.h"

#include "road_refusal.h"
#include "workspace_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace velmo {

namespace {

// The integer codes stored in the roads table and passed to the road library; the functions below
// read any value other than FORMAT_WEIDI as FORMAT_HAIDI.
enum { FORMAT_HAIDI = 0, FORMAT_WEIDI = 1 };

// Reads a ".pm" file; *why says why it was refused, in a sentence that
// starts in lower case.
bool read_pm(road_t *road, const char *path, int format, std::string *why = nullptr)
{
    road_refusal_t refusal;
    // why may be null when the caller needs only success, as in wks_create_road.
    if (road_import_pm_explained(road, path, format == FORMAT_WEIDI ? FORMAT_WEIDI : FORMAT_HAIDI, &refusal) == 0)
        return true;
    if (why)
        *why = road_refusal_text(refusal, format == FORMAT_WEIDI ? FORMAT_WEIDI : FORMAT_HAIDI);
    return false;
}

// WeiDi files start with their header; everything else is taken as HaiDi.
int sniff_format(const char *path)
{
    // The header is compared only after a full six-byte read. A missing, non-regular or unopenable
    // file falls back to FORMAT_HAIDI.
    char head[6] = {0};
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return FORMAT_HAIDI;
    FILE *f = fopen(path, "rb");
    if (!f)
        return FORMAT_HAIDI;
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    return n == sizeof head && memcmp(head, "HINTCA", 6) == 0 ? FORMAT_WEIDI : FORMAT_HAIDI;
}

// Moves every table of from into to, dropping what to held.
void replace_road(road_t *to, road_t *from)
{
    // to's own tables are freed first, and from is reset so the caller's later road_final on it
    // frees nothing twice.
    road_final(to);
    *to = *from;
    road_init(from);
}

// Swaps one table between two road handles.
void swap_pool(vpool *a, vpool *b)
{
    vpool t = *a;
    *a = *b;
    *b = t;
}

std::string road_file_for(const wks_t *wks, int64_t id)
{
    // The same name pattern own_file_name requires on load.
    return (fs::path(wks->state->data_folder) / ("road" + std::to_string(id) + ".road")).string();
}

// absolute: the road's path as record_path made it.
wks_road_t *append_road(wks_t *wks, const std::string &absolute, int format, road_t *loaded)
{
    // next_id advances only after road_new succeeds, so a failed creation does not use up an id.
    int64_t id = wks->state->next_id;
    wks_road_t *road = road_new(wks, absolute.c_str(), format, id, road_file_for(wks, id));
    if (!road)
        return nullptr;
    replace_road(&road->road, loaded);
    wks->state->next_id = id + 1;
    list_append(wks->roads, road);
    return road;
}

} // namespace

wks_road_t *road_new(wks_t *wks, const char *path, int format, int64_t id, const std::string &road_file)
{
    // calloc zeroes the C struct, but state is a C++ object made with new, so road_free releases
    // each the way it was made.
    auto *road = static_cast<wks_road_t *>(calloc(1, sizeof(wks_road_t)));
    if (!road)
        return nullptr;
    road->state = new (std::nothrow) velmo_road_state;
    // When state cannot be made or the path not copied, both allocations are released and null is
    // returned.
    if (!road->state || !copy_path(road->path, path)) {
        delete road->state;
        free(road);
        return nullptr;
    }
    road->format = format;
    road_init(&road->road);
    road->state->workspace = wks;
    road->state->id = id;
    road->state->road_file = road_file;
    return road;
}

void road_free(wks_road_t *road)
{
    if (!road)
        return;
    road_final(&road->road);
    delete road->state;
    free(road);
}

namespace {

bool read_road_file(road_t *road, const std::string &file, std::string *why)
{
    road_refusal_t refusal;
    if (road_import_file_explained(road, file.c_str(), &refusal) == 0)
        return true;
    *why = road_refusal_text(refusal, FORMAT_HAIDI);
    return false;
}

// What road_open_file could not read goes to the workspace's message.
void tell_workspace(wks_road_t *road, const std::string &text)
{
    // Skipped when the road has no workspace, or that workspace has no state.
    if (road->state->workspace && road->state->workspace->state)
        add_message(road->state->workspace, text);
}

} // namespace

bool road_save_file(wks_road_t *road)
{
    const std::string &file = road->state->road_file;
    // A road file that exists but failed to read is never written, so its contents are not
    // replaced. An empty road_file name counts as saved.
    if (road->state->road_file_unreadable)
        return false;
    return file.empty() || road_export_file(&road->road, file.c_str()) == 0;
}

namespace {

// The road's path is checked as the record keeps it, absolute.
bool usable_road_path(wks_t *wks, const char *path, std::string *absolute)
{
    if (!wks || !wks->state)
        return false;
    // Clears the previous message, so the caller sees only this call's.
    wks->state->message.clear();
    if (!wks->project) {
        add_message(wks, "No project is open.");
        return false;
    }
    std::string why;
    if (record_path(path, absolute, &why))
        return true;
    add_message(wks, why);
    return false;
}

} // namespace

} // namespace velmo

using namespace velmo;

extern "C" {

wks_road_t *wks_import_road(wks_t *wks, const char *path, int format)
{
    std::string absolute;
    if (!usable_road_path(wks, path, &absolute))
        return nullptr;
    road_t loaded;
    road_init(&loaded);
    wks_road_t *road = nullptr;
    std::string why;
    if (read_pm(&loaded, path, format, &why)) {
        // The format is stored as one of the two codes, whatever the caller passed.
        road = append_road(wks, absolute, format == FORMAT_WEIDI ? FORMAT_WEIDI : FORMAT_HAIDI, &loaded);
        if (!road)
            why = "memory ran out.";
    }
    // Runs on both paths; after append_road has moved the tables out, loaded holds only its reset
    // state.
    road_final(&loaded);
    if (!road)
        add_message(wks, "Nothing of \"" + std::string(path) + "\" was imported: " + why);
    return road;
}

// An existing readable ".pm" file is loaded rather than overwritten later.
wks_road_t *wks_create_road(wks_t *wks, const char *path)
{
    std::string absolute;
    if (!usable_road_path(wks, path, &absolute))
        return nullptr;
    road_t loaded;
    road_init(&loaded);
    int format = FORMAT_HAIDI;
    std::error_code ec;
    // A missing path, or a file that fails to read in the sniffed format, gives an empty
    // FORMAT_HAIDI road, and the reason is not reported.
    if (fs::exists(path, ec)) {
        int sniffed = sniff_format(path);
        if (read_pm(&loaded, path, sniffed))
            format = sniffed;
    }
    wks_road_t *road = append_road(wks, absolute, format, &loaded);
    road_final(&loaded);
    if (!road)
        add_message(wks, "The road \"" + std::string(path) + "\" was not created: memory ran out.");
    return road;
}

int road_open_file(wks_road_t *road, const char *path, int format)
{
    if (!road || !road->state || !path)
        return 0;
    road_t centre_line, stored;
    road_init(&centre_line);
    road_init(&stored);
    // A ".pm" file the project cannot reach leaves the road its road file.
    std::string centre_line_fault, stored_fault;
    bool have_centre_line = read_pm(&centre_line, path, format, &centre_line_fault);
    std::error_code ec;
    bool file_there = !road->state->road_file.empty() && fs::exists(road->state->road_file, ec);
    bool have_stored = file_there && read_road_file(&stored, road->state->road_file, &stored_fault);
    // Set again on every open, so a road file that reads on a later open can be written once more.
    road->state->road_file_unreadable = file_there && !have_stored;
    if (!have_centre_line)
        tell_workspace(road, "The centre line of the road \"" + std::string(path) + "\" was not read: " +
                                 centre_line_fault +
                                 (have_stored ? " The road keeps the one its road file in the project holds."
                                              : " The road has no elements."));
    if (file_there && !have_stored)
        tell_workspace(road, "The road file \"" + road->state->road_file + "\" of the road \"" + std::string(path) +
                                 "\" was not read: " + stored_fault +
                                 " It is kept as it is and is not written over.");
    // When both were read, the road file's data is kept but its horizon table is taken from the
    // ".pm" centre line; the road file's old horizon is freed with centre_line below.
    if (have_stored && have_centre_line)
        swap_pool(&stored.horizon, &centre_line.horizon);
    if (have_stored) {
        // Both apply steps run only on road-file data; a ".pm" read alone is moved in as it was
        // read.
        road_apply_horizon(&stored);
        road_apply_vertical(&stored);
        replace_road(&road->road, &stored);
    } else if (have_centre_line) {
        replace_road(&road->road, &centre_line);
    }
    road_final(&centre_line);
    road_final(&stored);
    // Returns 1 when either source gave data, even if the other failed and was reported.
    return have_centre_line || have_stored ? 1 : 0;
}

int wks_remove_road(wks_t *wks, wks_road_t *road)
{
    // Returns 0 when the road is not in the list. The road is not freed: it moves to removed_roads
    // and stays valid.
    if (!wks || !wks->state || !road || !list_remove(wks->roads, road))
        return 0;
    wks->state->removed_roads.push_back(road);
    return 1;
}

} // extern "C"
