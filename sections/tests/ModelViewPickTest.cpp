// The model view under the mouse: the coordinate read-out and the double
// click that picks a section, in the 3-D view from several camera positions
// and in the top view at every zoom, the detail the top view pages in, and
// the model colour menu while a task runs.  Needs a display (Xvfb).
#include "SectionViewTestSupport.h"

#include "SceneManager.h"
#include "ScenePointClouds.h"

#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osgDB/DatabasePager>
#include <osgGA/CameraManipulator>

#include <cmath>
#include <cstdio>
#include <map>

using namespace sectionview;

namespace {

class ModelViewPickTest : public SectionViewTest
{
protected:
    // Looks from eye at the workspace centre in the 3-D view and draws a frame.
    void LookFrom(const osg::Vec3d &offset)
    {
        double centre[3];
        wks_get_center(g_workspace, centre);
        const osg::Vec3d target(centre[0], centre[1], g_workspace->base_elevation);
        osgViewer::Viewer *model = frame->GetModelViewer();
        model->getCameraManipulator()->setByInverseMatrix(
            osg::Matrixd::lookAt(target + offset, target, osg::Vec3d(0, 0, 1)));
        model->requestRedraw();
        const unsigned before = FrameNumber(model);
        ASSERT_TRUE(PumpWithIdleUntil([&] { return FrameNumber(model) > before; }));
    }

    // A point of the section's line as the model view draws it: u across,
    // at the base elevation.
    static osg::Vec3d OnDrawnLine(section_t *section, float u)
    {
        velmo_point_t point = {};
        point.u = u;
        point.v = float(g_workspace->base_elevation);
        section_rev_proj_point(section, &point);
        return osg::Vec3d(point.x, point.y, point.z);
    }

    wxPoint ModelMouseAt(const osg::Vec3d &world) const
    {
        osg::Camera *camera = frame->GetModelViewer()->getCamera();
        osg::Matrixd matrix = camera->getViewMatrix() * camera->getProjectionMatrix();
        matrix.postMult(camera->getViewport()->computeWindowMatrix());
        const osg::Vec3d window = world * matrix;
        return wxPoint(int(std::lround(window.x())), int(camera->getViewport()->height() - std::lround(window.y())));
    }

    void SendToModel(wxEventType type, const wxPoint &at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        frame->GetModelCanvas()->GetEventHandler()->ProcessEvent(event);
    }

    bool InModelView(const wxPoint &at) const
    {
        const wxSize size = frame->GetModelCanvas()->GetClientSize();
        return at.x > 10 && at.y > 10 && at.x < size.x - 10 && at.y < size.y - 10;
    }

    static std::vector<double> ReadOut(const wxString &text)
    {
        std::vector<double> values;
        double x, y, z;
        if (std::sscanf(text.utf8_string().c_str(), "%lf,%lf,%lf", &x, &y, &z) == 3)
            values = {x, y, z};
        return values;
    }

    const std::vector<osg::Vec3d> cameras = {
        {0, -60, 40}, {55, 45, 30}, {-70, 10, 25}, {8, -6, 110}, {-30, -80, 12}};
};

// The child of each paged tile that the model view's cull draws, chosen by
// the tile's own ranges at the distance the cull measures, detail scale
// included.
struct DrawnTileChildren : osg::NodeCallback {
    std::map<const osg::PagedLOD *, unsigned> drawn;

    void operator()(osg::Node *node, osg::NodeVisitor *nv) override
    {
        auto *tile = static_cast<osg::PagedLOD *>(node);
        const float distance = nv->getDistanceToViewPoint(tile->getCenter(), true);
        for (unsigned child = 0; child < tile->getNumRanges(); ++child)
            if (tile->getMinRange(child) <= distance && distance < tile->getMaxRange(child))
                drawn[tile] = child;
        traverse(node, nv);
    }
};

struct TileWatcher : osg::NodeVisitor {
    explicit TileWatcher(DrawnTileChildren *callback) : NodeVisitor(TRAVERSE_ALL_CHILDREN), callback(callback) {}
    void apply(osg::PagedLOD &tile) override { tile.setCullCallback(callback); }
    DrawnTileChildren *callback;
};

class TopViewDetailTest : public ModelViewPickTest
{
protected:
    void SetUp() override
    {
        ModelViewPickTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeCurrent(Latitude(0));
        TileWatcher watcher(tiles.get());
        SceneRoot->accept(watcher);
    }

    // Wheel steps on the model view, forwards (in) for positive counts; then
    // frames until the pager is idle and every drawn tile has its level.
    bool Zoom(int steps)
    {
        for (int i = 0; i < std::abs(steps); ++i) {
            wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
            wheel.m_wheelRotation = steps > 0 ? 120 : -120;
            wheel.m_wheelDelta = 120;
            wheel.m_linesPerAction = 3;
            frame->GetModelCanvas()->GetEventHandler()->ProcessEvent(wheel);
        }
        osgViewer::Viewer *model = frame->GetModelViewer();
        const osgDB::DatabasePager *pager = model->getDatabasePager();
        tiles->drawn.clear();
        const unsigned before = FrameNumber(model);
        return PumpWithIdleUntil(
            [&] {
                model->requestRedraw();
                bool settled = FrameNumber(model) > before + 1 && !tiles->drawn.empty() &&
                               !pager->getRequestsInProgress() && pager->getFileRequestListSize() == 0 &&
                               pager->getDataToMergeListSize() == 0;
                for (const auto &tile : tiles->drawn)
                    settled = settled && tile.first->getNumChildren() > tile.second;
                return settled;
            },
            20000);
    }

    // Of the levels the tiles are drawn at, from a sparse sample down to
    // every point: the finest, or the coarsest.
    int DrawnLevel(bool finest) const
    {
        int level = finest ? SCENE_TILE_COARSEST_LEVEL : SCENE_TILE_FINEST_LEVEL;
        for (const auto &tile : tiles->drawn) {
            const int drawn = SCENE_TILE_COARSEST_LEVEL - int(tile.second);
            level = finest ? std::min(level, drawn) : std::max(level, drawn);
        }
        return level;
    }

    unsigned LoadedChildren() const
    {
        unsigned loaded = 0;
        for (const auto &tile : tiles->drawn)
            loaded += tile.first->getNumChildren();
        return loaded;
    }

    double ViewWidth() const
    {
        double left, right, bottom, top, zNear, zFar;
        frame->GetModelViewer()->getCamera()->getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar);
        return right - left;
    }

    // A double click on the section's line in the model view makes it
    // current, as the surveyor picks the next section.  Off the road's
    // centre, where the longitude section's line crosses it.
    void ExpectPicked(section_t *section)
    {
        frame->SetCurrentSection(Latitude(0));
        ASSERT_TRUE(WaitForTasks());
        const wxPoint at = ModelMouseAt(OnDrawnLine(section, 6.0f));
        ASSERT_TRUE(InModelView(at)) << "view " << ViewWidth() << " m wide";
        SendToModel(wxEVT_LEFT_DCLICK, at);
        ASSERT_TRUE(WaitForTasks());
        EXPECT_EQ(section, frame->GetCurrentSection()) << "view " << ViewWidth() << " m wide";
    }

    osg::ref_ptr<DrawnTileChildren> tiles = new DrawnTileChildren;
};

} // namespace

TEST_F(TopViewDetailTest, ZoomingTheTopOrSideViewInPagesInFinerLevelsAndZoomingOutReadsNothing)
{
    ASSERT_EQ(VIEW_FRONT, frame->GetModelViewMode());
    for (int mode : {VIEW_FRONT, VIEW_SIDE}) {
        SCOPED_TRACE(mode == VIEW_FRONT ? "top view" : "side view");
        frame->SetModelViewMode(mode);
        const int far = 24;
        ASSERT_TRUE(Zoom(-far));
        EXPECT_EQ(SCENE_TILE_COARSEST_LEVEL, DrawnLevel(true))
            << "a corridor that is a speck on the screen is drawn at its coarsest";

        // The section's width across the view: the surveyor sees every
        // point.  In the top view the sections are picked on the way; they
        // stand 20 m apart, a few pixels on the screen at 1 km.
        std::vector<double> pickBelow;
        if (mode == VIEW_FRONT)
            pickBelow = {1000.0, 200.0, 40.0};
        int finest = DrawnLevel(true);
        while (ViewWidth() > 40.0) {
            ASSERT_TRUE(Zoom(1)) << "the pager did not settle at a view " << ViewWidth() << " m wide";
            EXPECT_LE(DrawnLevel(true), finest) << "zooming in drew a coarser level, view " << ViewWidth() << " m wide";
            finest = DrawnLevel(true);
            if (!pickBelow.empty() && ViewWidth() <= pickBelow.front()) {
                ExpectPicked(Latitude(1));
                pickBelow.erase(pickBelow.begin());
            }
        }
        EXPECT_EQ(SCENE_TILE_FINEST_LEVEL, DrawnLevel(false)) << "view " << ViewWidth() << " m wide";
        EXPECT_TRUE(pickBelow.empty());

        // Out again: the coarse levels are drawn, and they were loaded before
        // the finer ones, so nothing is read again.
        const unsigned loaded = LoadedChildren();
        ASSERT_TRUE(Zoom(-far - 8));
        EXPECT_EQ(SCENE_TILE_COARSEST_LEVEL, DrawnLevel(true));
        EXPECT_EQ(loaded, LoadedChildren());
    }

    // The 3-D view sees the tiles at their own distances again.
    frame->SetCurrentSection(nullptr);
    ASSERT_EQ(VIEW_3D, frame->GetModelViewMode());
    EXPECT_EQ(1.0f, frame->GetModelViewer()->getCamera()->getLODScale());
}

TEST_F(ModelViewPickTest, ADoubleClickOnASectionsDrawnLinePicksThatSectionFromAnyCamera)
{
    for (const osg::Vec3d &camera : cameras) {
        for (size_t index = 0; index < 3; ++index) {
            for (float u : {-12.0f, 9.0f}) {
                frame->SetCurrentSection(nullptr);
                ASSERT_EQ(VIEW_3D, frame->GetModelViewMode());
                LookFrom(camera);
                section_t *section = Latitude(index);
                const wxPoint at = ModelMouseAt(OnDrawnLine(section, u));
                ASSERT_TRUE(InModelView(at)) << camera.x() << "," << camera.y() << " u " << u;
                SendToModel(wxEVT_LEFT_DCLICK, at);
                ASSERT_TRUE(frame->IsTaskRunning()) << section->name << " from " << camera.x() << "," << camera.y();
                ASSERT_TRUE(WaitForTasks());
                EXPECT_EQ(section, frame->GetCurrentSection())
                    << section->name << " at u " << u << " from " << camera.x() << "," << camera.y() << ","
                    << camera.z() << " picked "
                    << (frame->GetCurrentSection() ? frame->GetCurrentSection()->name : "nothing");
            }
        }
    }
}

TEST_F(ModelViewPickTest, ADoubleClickAwayFromEveryLinePicksNothing)
{
    section_t *current = Latitude(2);
    MakeCurrent(current);
    frame->SetModelViewMode(VIEW_3D);
    for (const osg::Vec3d &camera : cameras) {
        LookFrom(camera);
        // Halfway between the lines at 20 m and 40 m, and off the corridor.
        const osg::Vec3d between = (OnDrawnLine(Latitude(0), 10.0f) + OnDrawnLine(Latitude(1), 10.0f)) * 0.5;
        const osg::Vec3d off = OnDrawnLine(Latitude(1), 10.0f) * 2.0 - OnDrawnLine(Latitude(0), 10.0f) +
                               (OnDrawnLine(Latitude(0), 10.0f) - OnDrawnLine(Latitude(0), -10.0f)) * 3.0;
        for (const osg::Vec3d &point : {between, off}) {
            SendToModel(wxEVT_LEFT_DCLICK, ModelMouseAt(point));
            EXPECT_FALSE(frame->IsTaskRunning()) << camera.x() << "," << camera.y();
            ASSERT_TRUE(WaitForTasks());
            EXPECT_EQ(current, frame->GetCurrentSection()) << camera.x() << "," << camera.y();
        }
    }
}

TEST_F(ModelViewPickTest, TheReadOutGivesTheDrawnPointUnderTheMouseOrNothing)
{
    // Without the clouds only the road and section lines are drawn, at the
    // base elevation.
    for (size_t i = 0; i < array_size(g_workspace->clouds); ++i) {
        void *cloud = nullptr;
        array_get_at(g_workspace->clouds, i, &cloud);
        SceneHideCloud(static_cast<velmo_t *>(cloud));
    }
    for (const osg::Vec3d &camera : cameras) {
        LookFrom(camera);
        for (float u : {-14.0f, 6.0f}) {
            const osg::Vec3d point = OnDrawnLine(Latitude(1), u);
            SendToModel(wxEVT_MOTION, ModelMouseAt(point));
            const std::vector<double> read = ReadOut(Status(0));
            ASSERT_EQ(3u, read.size()) << "\"" << Status(0) << "\" from " << camera.x() << "," << camera.y();
            // Within a pixel's footprint of the point.
            const double pixel = (camera.length() + 30.0) * 0.002;
            EXPECT_NEAR(point.x(), read[0], pixel) << camera.x() << "," << camera.y();
            EXPECT_NEAR(point.y(), read[1], pixel) << camera.x() << "," << camera.y();
            EXPECT_NEAR(point.z(), read[2], pixel) << camera.x() << "," << camera.y();
        }
        // Where nothing is drawn nothing is read out.
        const osg::Vec3d empty = (OnDrawnLine(Latitude(0), 10.0f) + OnDrawnLine(Latitude(1), 10.0f)) * 0.5;
        SendToModel(wxEVT_MOTION, ModelMouseAt(empty));
        EXPECT_EQ("", Status(0)) << camera.x() << "," << camera.y();
    }
}

TEST_F(ModelViewPickTest, TheModelColourIsRefusedWhileATaskRuns)
{
    DialogAnswerer boxes(wxID_OK);
    ShowMenuOf(Latitude(0));
    Menu(CorvaneFrame::ID_MENU_MEASURE_SECTION);
    ASSERT_TRUE(frame->IsTaskRunning());
    const int before = frame->GetModelColorMode();
    const long other = before == COLOR_RGB ? CorvaneFrame::ID_MENU_COLOR_INTENSITY : CorvaneFrame::ID_MENU_COLOR_RGB;
    Menu(other);
    EXPECT_EQ(before, frame->GetModelColorMode());
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Task is running...", boxes.shown[0].message);
    EXPECT_EQ("Error", boxes.shown[0].title);
    ASSERT_TRUE(WaitForTasks());
    Menu(other);
    EXPECT_NE(before, frame->GetModelColorMode());
    EXPECT_EQ(1u, boxes.shown.size());
}
