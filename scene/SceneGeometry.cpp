/*
 * Builds the scene-graph geometry for roads, sections, section overlays and the section view from
 * the engine's point lists and road alignments. Helpers walk an Array of velmo_point_t records
 * with prefetching, fill a vertex array sized up front, and wrap it in unlit, display-list-free
 * Geometry. Shown objects in the model view are first registered in their table (RoadTable,
 * SectionTable or OverlayTable) and then added under SceneRoot, so a second show of the same
 * object returns at once until it is hidden. The section-view functions instead replace the
 * content of one fixed group each, and a null section empties that group. World geometry uses a
 * record's x, y and z, while section-view geometry uses its plane coordinates u, v and w.
 */
#include "SceneGeometry.h"

#include "SceneObjects.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/Point>

#include <algorithm>
#include <cmath>

namespace {

// RGBA colours with components in 0 to 1. Roads are drawn white, section traces dark red, overlays
// and the red line red, and measurements blue.
const osg::Vec4 kWhite(1, 1, 1, 1);
const osg::Vec4 kDarkRed(0.6f, 0, 0, 1);
const osg::Vec4 kRed(1, 0, 0, 1);
const osg::Vec4 kBlue(0, 0, 1, 1);
const osg::Vec4 kAxisRed(1, 0, 0, 0);
const osg::Vec4 kYellow(1, 1, 0, 0);

// A null list counts as empty, so callers can pass a section's absent list straight on, and the
// reserve and visit loops then do nothing.
size_t count_of(const Array *list)
{
    return list ? array_size(list) : 0;
}

// point starts null, so unless array_get_at stores a record the result is null; visit_points skips
// such entries.
const velmo_point_t *point_at(const Array *list, size_t index)
{
    void *point = nullptr;
    array_get_at(list, index, &point);
    return static_cast<const velmo_point_t *>(point);
}

// Records fetched ahead of the one read.  A section's records lie wherever
// the engine allocated them, hundreds of thousands of them: read one by one,
// each waited on memory, and building a section's arrays took longer than
// the engine took to compute it.
const size_t FETCH_AHEAD = 8;

// Calls visit(record) for every record of the list, in order.
template <typename Visit>
void visit_points(const Array *list, Visit &&visit)
{
    // The count is read once. With FETCH_AHEAD 8 and 10 records, i = 0 prefetches record 8 and i =
    // 1 prefetches record 9, and from i = 2 on nothing is fetched ahead. Records come out in list
    // order, and null entries are skipped.
    const size_t count = count_of(list);
    for (size_t i = 0; i < count; i++) {
        const velmo_point_t *ahead = i + FETCH_AHEAD < count ? point_at(list, i + FETCH_AHEAD) : nullptr;
        if (ahead) {
            __builtin_prefetch(ahead);
            // Both the first and the last byte are prefetched, so a record that straddles two
            // cache lines has both lines requested.
            __builtin_prefetch(reinterpret_cast<const char *>(ahead) + sizeof(velmo_point_t) - 1);
        }
        if (const velmo_point_t *p = point_at(list, i))
            visit(*p);
    }
}

// Sized once: growing the arrays step by step copied them several times.
osg::ref_ptr<osg::Vec3dArray> world_vertices(const Array *list)
{
    // World coordinates x, y and z. A skipped null record leaves the array shorter than its
    // reserve.
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    vertices->reserve(count_of(list));
    visit_points(list, [&](const velmo_point_t &p) { vertices->push_back(osg::Vec3d(p.x, p.y, p.z)); });
    return vertices;
}

// Section-plane coordinates u, v and w, as the section view draws them.
osg::ref_ptr<osg::Vec3dArray> plane_vertices(const Array *list)
{
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    vertices->reserve(count_of(list));
    visit_points(list, [&](const velmo_point_t &p) { vertices->push_back(osg::Vec3d(p.u, p.v, p.w)); });
    return vertices;
}

// Drawn from the arrays themselves, not from a display list: the scene
// builds its geometry anew on every change, and each list kept a second copy
// of the points in the GL, which the scene graph holds on to by the hundred
// for lists it might reuse (a section opened was hundreds of megabytes).
osg::ref_ptr<osg::Geometry> make_geometry(osg::Vec3dArray *vertices, GLenum primitive)
{
    // The DrawArrays count is taken from the vertices now, so anything pushed onto the array later
    // would not be drawn.
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setUseDisplayList(false);
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(primitive, 0, (GLsizei)vertices->size()));
    return geometry;
}

osg::ref_ptr<osg::Geometry> make_geometry(osg::Vec3dArray *vertices, GLenum primitive, const osg::Vec4 &colour)
{
    // A single colour bound overall, so the colour array needs one entry however many vertices
    // there are.
    osg::ref_ptr<osg::Geometry> geometry = make_geometry(vertices, primitive);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    return geometry;
}

void set_lighting_off(osg::Geometry *geometry)
{
    // getOrCreateStateSet gives each geometry its own state set, so these settings never reach
    // other drawables.
    geometry->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

void set_line_width(osg::Geometry *geometry, float width)
{
    geometry->getOrCreateStateSet()->setAttribute(new osg::LineWidth(width));
}

void set_point_size(osg::Geometry *geometry, float size)
{
    geometry->getOrCreateStateSet()->setAttribute(new osg::Point(size));
}

// A line strip and points over the same vertices, both unlit.
osg::ref_ptr<osg::Geode> line_with_points(osg::Vec3dArray *vertices, const osg::Vec4 &colour, float line_width,
                                          float point_size)
{
    // The line and the points share one vertex array, and both geometries hold a reference to it.
    osg::ref_ptr<osg::Geometry> line = make_geometry(vertices, GL_LINE_STRIP, colour);
    set_line_width(line.get(), line_width);
    set_lighting_off(line.get());
    osg::ref_ptr<osg::Geometry> points = make_geometry(vertices, GL_POINTS, colour);
    set_point_size(points.get(), point_size);
    set_lighting_off(points.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(line.get());
    geode->addDrawable(points.get());
    return geode;
}

// ---- Roads ----------------------------------------------------------------------

// Design elevation at a chainage, or the base elevation without a profile or
// where the profile gives none.
double road_height(const road_t *road, bool has_profile, double base, double chainage)
{
    // A negative return from road_l2h counts as no height, and z is set back to base whatever the
    // call left in it.
    double z = base;
    if (has_profile && road_l2h(road, chainage, &z, nullptr) < 0)
        z = base;
    return z;
}

// Road points (X north, Y east) become world vertices (east, north, height).
void add_element_vertices(const road_t *road, const horizon_element_t *element, bool has_profile, double base,
                          osg::Vec3dArray *vertices)
{
    double start = element->start_chainage;
    // Chainage range of the element: start 100 with length 30 ends at 130.
    double end = start + element->length;
    switch (element->type) {
    case HORIZON_START:
        // Only a start element gives a single vertex, which begins the strip.
        vertices->push_back(osg::Vec3d(element->start_y, element->start_x, road_height(road, has_profile, base, start)));
        break;
    case HORIZON_LINE:
        vertices->push_back(osg::Vec3d(element->start_y, element->start_x, road_height(road, has_profile, base, start)));
        vertices->push_back(osg::Vec3d(element->end_y, element->end_x, road_height(road, has_profile, base, end)));
        break;
    case HORIZON_CIRCLE:
    case HORIZON_TRANSITION:
        // Every 2 m of chainage; the next element's first vertex closes the arc.
        for (double c = start; end > c; c += 2) {
            double x = 0, y = 0;
            if (road_l2xy(road, c, &x, &y, nullptr) < 0)
                continue;
            vertices->push_back(osg::Vec3d(y, x, road_height(road, has_profile, base, c)));
        }
        break;
    default:
        break;
    }
}

osg::ref_ptr<osg::Vec3dArray> road_vertices(road_t *road, double base)
{
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    // Elements are visited in index order into one strip. Whether a profile exists is decided once
    // for the whole road, and null elements are skipped.
    int count = road_number_horizon(road);
    bool has_profile = road_number_vertical(road) > 0;
    for (int i = 0; i < count; i++) {
        const horizon_element_t *element = road_horizon(road, i);
        if (element)
            add_element_vertices(road, element, has_profile, base, vertices.get());
    }
    return vertices;
}

// A task on the worker moves it as it imports, removes or opens clouds.
double base_elevation()
{
    // Read from the workspace on every call, so two calls can give different values.
    return wks_get_base_elevation(g_workspace);
}

// ---- Sections in world space ------------------------------------------------------

// The section's trace on the ground: across its width at the base elevation.
bool frame_vertex(section_t *section, double u, osg::Vec3d *vertex)
{
    // A point on the section plane (w 0), u across the width, and v at the base elevation,
    // narrowed to float. section_rev_proj_point maps it back to world x, y and z, and a failed
    // mapping gives false, leaving *vertex untouched.
    velmo_point_t point = {};
    point.u = (float)u;
    point.v = (float)base_elevation();
    point.w = 0;
    if (!section_rev_proj_point(section, &point))
        return false;
    *vertex = osg::Vec3d(point.x, point.y, point.z);
    return true;
}

osg::ref_ptr<osg::Vec3dArray> section_line_vertices(section_t *section)
{
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    // A latitude or custom section is traced by its two width ends; if either end fails to
    // project, the array stays empty and the strip draws nothing.
    if (section->type == SECTION_LATITUDE || section->type == SECTION_CUSTOM) {
        osg::Vec3d first, second;
        if (frame_vertex(section, section->width_range[0], &first) &&
            frame_vertex(section, section->width_range[1], &second)) {
            vertices->push_back(first);
            vertices->push_back(second);
        }
    } else if (section->type == SECTION_LONGITUDE && section->vertices) {
        // vertices holds three numbers per vertex. Only the first two are used, and the height is
        // replaced by the base elevation. A longitude section without vertices, and any other
        // type, gives an empty array.
        for (int i = 0; i < section->vertex_count; i++)
            vertices->push_back(osg::Vec3d(section->vertices[3 * i], section->vertices[3 * i + 1], base_elevation()));
    }
    return vertices;
}

bool draws_section_line(const section_t *section)
{
    // The same three types that section_line_vertices handles.
    return section->type == SECTION_LATITUDE || section->type == SECTION_CUSTOM ||
           section->type == SECTION_LONGITUDE;
}

// ---- Section points in the section view ---------------------------------------------

struct PointColouring {
    // A colour mode, the section's thickness across its plane, and per-class visibility flags and
    // colours indexed by velmo_class_index.
    int mode;
    double thickness;
    const unsigned char *visible;
    const float (*colours)[4];
};

bool colours_by_mode(int mode)
{
    // Any mode from COLOR_RGB to COLOR_CLASSIFICATION inclusive gets a colour per point; any other
    // mode gets none.
    return mode >= COLOR_RGB && mode <= COLOR_CLASSIFICATION;
}

osg::Vec4 section_point_colour(const velmo_point_t &p, const PointColouring &how)
{
    switch (how.mode) {
    case COLOR_RGB:
        // Bytes 0 to 255 scaled to 0 to 1, fully opaque.
        return osg::Vec4(p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f, 1);
    case COLOR_INTENSITY: {
        float g = p.intensity / 255.0f;
        return osg::Vec4(g, g, g, 1);
    }
    case COLOR_HEIGHT: {
        // Grey by offset from the section plane: white on it, darker off it.
        // A section without thickness has every point on its plane.
        float g = how.thickness > 0 ? (float)(1.0 - std::fabs((double)p.w) * 1.6 / how.thickness) : 1.0f;
        return osg::Vec4(g, g, g, 1);
    }
    default: {
        // Every in-range mode other than the three above takes its colour, alpha included, from
        // the class table.
        const float *c = how.colours[velmo_class_index(p.classification)];
        return osg::Vec4(c[0], c[1], c[2], c[3]);
    }
    }
}

} // namespace

Array *ScenePublishedPoints(const section_t *section)
{
    // Acquire ordering: writes that another thread made before storing this pointer with release
    // ordering are visible to reads made through it here.
    return __atomic_load_n(&section->points, __ATOMIC_ACQUIRE);
}

void SceneShowRoad(wks_road_t *road)
{
    // A road already in RoadTable is left as shown.
    if (!road || SceneTableContains(RoadTable, road))
        return;
    osg::ref_ptr<osg::Group> group = new osg::Group;
    // SceneTableAdd takes a reference of its own. If adding fails, the group is freed when this
    // ref_ptr goes, and nothing reaches the scene.
    if (!SceneTableAdd(RoadTable, road, group.get()))
        return;
    // Heights fall back to the base elevation at the time of the call, so the road is not redrawn
    // when that elevation later moves.
    osg::ref_ptr<osg::Vec3dArray> vertices = road_vertices(&road->road, base_elevation());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(make_geometry(vertices.get(), GL_LINE_STRIP, kWhite).get());
    group->addChild(geode.get());
    SceneAddToModel(group.get());
}

void SceneShowSection(section_t *section)
{
    if (!section || SceneTableContains(SectionTable, section))
        return;
    osg::ref_ptr<osg::Group> group = new osg::Group;
    if (!SceneTableAdd(SectionTable, section, group.get()))
        return;
    // The section's trace on the ground, dark red, 2 px wide and unlit.
    if (draws_section_line(section)) {
        osg::ref_ptr<osg::Geometry> line = make_geometry(section_line_vertices(section).get(), GL_LINE_STRIP, kDarkRed);
        set_line_width(line.get(), 2.0f);
        set_lighting_off(line.get());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(line.get());
        group->addChild(geode.get());
    }
    // The measurements are drawn in world coordinates as a blue line with 4 px points, and only
    // when there are any.
    if (count_of(section->measurements) > 0)
        group->addChild(line_with_points(world_vertices(section->measurements).get(), kBlue, 2.0f, 4.0f).get());
    SceneAddToModel(group.get());
}

std::vector<osg::Vec3d> SceneShownSectionLine(section_t *section)
{
    if (!section || !SceneTableContains(SectionTable, section) || !draws_section_line(section))
        return {};
    // Rebuilt from the section now, with the current base elevation, not read back from the
    // geometry that was drawn. The result is empty when the section is not shown or its type draws
    // no line.
    osg::ref_ptr<osg::Vec3dArray> vertices = section_line_vertices(section);
    return std::vector<osg::Vec3d>(vertices->begin(), vertices->end());
}

void SceneShowSectionOverlay(section_t *section, bool show)
{
    // Hiding builds nothing; it only removes the overlay's table entry and its group.
    if (!show) {
        SceneTableHide(OverlayTable, section);
        return;
    }
    if (!section || SceneTableContains(OverlayTable, section))
        return;
    osg::ref_ptr<osg::Group> group = new osg::Group;
    if (!SceneTableAdd(OverlayTable, section, group.get()))
        return;
    // The published list is read once. An empty one still adds an empty group, so the overlay
    // counts as shown until it is hidden.
    const Array *published = ScenePublishedPoints(section);
    if (count_of(published) > 0) {
        osg::ref_ptr<osg::Geometry> points = make_geometry(world_vertices(published).get(), GL_POINTS, kRed);
        set_point_size(points.get(), 2.0f);
        set_lighting_off(points.get());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(points.get());
        group->addChild(geode.get());
    }
    SceneAddToModel(group.get());
}

void SceneShowSectionPoints(section_t *section, int mode, float size, const unsigned char visible[32],
                            const float colours[32][4])
{
    // A null section empties the points group.
    if (!section) {
        SceneReplaceSectionGroup(SectionPointsGroup.get(), nullptr);
        return;
    }
    // Thickness is the span of the normal range: a range from −1 to 1 gives 2.
    PointColouring how = {mode, section->normal_range[1] - section->normal_range[0], visible, colours};
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    osg::ref_ptr<osg::Vec4Array> point_colours = new osg::Vec4Array;
    // The v range of the points kept, for the axis. It stays 0 to 0 when none are kept.
    float vmin = 0, vmax = 0;
    const Array *published = ScenePublishedPoints(section);
    vertices->reserve(count_of(published));
    if (colours_by_mode(mode))
        point_colours->reserve(count_of(published));
    visit_points(published, [&](const velmo_point_t &p) {
        // Hidden classes are dropped only in classification mode; every other mode keeps all
        // points.
        if (mode == COLOR_CLASSIFICATION && !visible[velmo_class_index(p.classification)])
            return;
        // The first kept point seeds the range. It is tested through the array because filtered
        // points leave gaps in the index.
        if (vertices->empty()) {
            vmin = vmax = p.v;
        } else {
            vmin = std::min(vmin, p.v);
            vmax = std::max(vmax, p.v);
        }
        vertices->push_back(osg::Vec3d(p.u, p.v, p.w));
        if (colours_by_mode(mode))
            point_colours->push_back(section_point_colour(p, how));
    });
    osg::ref_ptr<osg::Geometry> points = make_geometry(vertices.get(), GL_POINTS);
    // An unknown mode leaves the points uncoloured rather than with a colour
    // array shorter than the vertices.
    if (colours_by_mode(mode))
        points->setColorArray(point_colours.get(), osg::Array::BIND_PER_VERTEX);
    // size sets the point size here and also the axis line width below.
    set_point_size(points.get(), size);
    set_lighting_off(points.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(points.get());

    if (section->type == SECTION_LATITUDE || section->type == SECTION_CUSTOM) {
        osg::ref_ptr<osg::Vec3dArray> axis = new osg::Vec3dArray;
        // An axis at u 0 across the kept points' v range. With v from 10 to 14 and a normal range
        // of −0.5 to 0.5 it runs from (0, 10, −1) to (0, 14, 1).
        axis->push_back(osg::Vec3d(0, vmin, 2 * section->normal_range[0]));
        axis->push_back(osg::Vec3d(0, vmax, 2 * section->normal_range[1]));
        osg::ref_ptr<osg::Geometry> line = make_geometry(axis.get(), GL_LINE_STRIP, kAxisRed);
        set_line_width(line.get(), size);
        set_lighting_off(line.get());
        geode->addDrawable(line.get());
    }
    // Swapped in under the section lock, which replaces whatever the group held before.
    SceneReplaceSectionGroup(SectionPointsGroup.get(), geode.get());
}

void SceneShowSectionLineRed(section_t *section, float width)
{
    if (!section) {
        SceneReplaceSectionGroup(SectionRedLineGroup.get(), nullptr);
        return;
    }
    // The red line in plane coordinates, with points twice the line width. A null list gives empty
    // geometry, which still replaces the old line.
    osg::ref_ptr<osg::Geode> geode = line_with_points(plane_vertices(section->red_line).get(), kRed, width, 2 * width);
    SceneReplaceSectionGroup(SectionRedLineGroup.get(), geode.get());
}

void SceneShowSectionLineBlue(section_t *section, float width)
{
    if (!section) {
        SceneReplaceSectionGroup(SectionBlueLineGroup.get(), nullptr);
        return;
    }
    // The same measurements the model view draws in world coordinates, here in plane coordinates,
    // with points four times the line width.
    osg::ref_ptr<osg::Geode> geode =
        line_with_points(plane_vertices(section->measurements).get(), kBlue, width, 4 * width);
    SceneReplaceSectionGroup(SectionBlueLineGroup.get(), geode.get());
}

void SceneShowPolyline(const std::vector<velmo_point_t> &points, float width)
{
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    for (const velmo_point_t &p : points)
        vertices->push_back(osg::Vec3d(p.u, p.v, p.w));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    // A line needs two points, but the marks are drawn for any count, so a single point still
    // shows.
    if (points.size() >= 2) {
        osg::ref_ptr<osg::Geometry> line = make_geometry(vertices.get(), GL_LINE_STRIP, kYellow);
        set_line_width(line.get(), width);
        set_lighting_off(line.get());
        geode->addDrawable(line.get());
    }
    osg::ref_ptr<osg::Geometry> marks = make_geometry(vertices.get(), GL_POINTS, kYellow);
    set_point_size(marks.get(), 4 * width);
    geode->addDrawable(marks.get());
    SceneReplaceSectionGroup(SectionMeasureGroup.get(), geode.get());
}
