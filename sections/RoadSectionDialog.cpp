/*
 * Runs a dialog that collects one batch of road sections: a road from the workspace, a buffer
 * width, a section width in latitude mode, and a chain list. The constructor lays out the
 * controls, binds every button, fills the road choice in the order of g_workspace->roads and sets
 * the list columns for the mode. Import, Generate and Add each check for free room under
 * SectionText::MAX_ROWS and for chainages already listed, using a multimap keyed by the chainage
 * as the list's text holds it, then append through AppendRow. OK runs AcceptInput and closes only
 * when every check passes. The getters re-read the controls' text, so the caller reads them after
 * ShowModal returns wxID_OK.
 */
#include "RoadSectionDialog.h"

#include "AddChainDialog.h"
#include "ChainListLine.h"
#include "DialogInputCheck.h"
#include "FileChooser.h"
#include "GenChainsDialog.h"
#include "SceneManager.h"
#include "SectionText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Each ID takes a fresh wxNewId value during static initialisation; the constructor passes it to
// its control and also uses the same text as that control's name.
const long RoadSectionDialog::ID_STATICTEXT5 = wxNewId();
const long RoadSectionDialog::ID_CHOICE1 = wxNewId();
const long RoadSectionDialog::ID_STATICTEXT4 = wxNewId();
const long RoadSectionDialog::ID_TEXTCTRL4 = wxNewId();
const long RoadSectionDialog::ID_STATICTEXT6 = wxNewId();
const long RoadSectionDialog::ID_TEXTCTRL5 = wxNewId();
const long RoadSectionDialog::ID_LISTVIEW1 = wxNewId();
const long RoadSectionDialog::ID_BUTTON1 = wxNewId();
const long RoadSectionDialog::ID_BUTTON5 = wxNewId();
const long RoadSectionDialog::ID_BUTTON3 = wxNewId();
const long RoadSectionDialog::ID_BUTTON4 = wxNewId();
const long RoadSectionDialog::ID_BUTTON2 = wxNewId();

// The table is empty because every handler is connected with Bind in the constructor.
wxBEGIN_EVENT_TABLE(RoadSectionDialog, wxDialog)
wxEND_EVENT_TABLE()

namespace {

// Rows are told apart by their chainage to the list's last decimal.
const double SAME_CHAIN = 0.001;
// The road's ends as the engine takes them.
const double ON_ROAD_TOLERANCE = 1e-3;
// (end - start) / spacing a hair below a whole number is that number: 0.3 /
// 0.1 must give three rows, not two.
const double WHOLE_COUNT_TOLERANCE = 1e-9;

// Fetches element index of list through array_get_at. It gives nullptr when list is null or the
// call does not return CC_OK, so callers must test the result; the cast is not checked, so T must
// match what the list stores.
template <typename T>
T *ItemAt(Array *list, size_t index)
{
    void *out = nullptr;
    return list && array_get_at(list, index, &out) == CC_OK ? static_cast<T *>(out) : nullptr;
}

// A null list counts as empty, so loops bounded by this run zero times.
size_t SizeOf(Array *list)
{
    return list ? array_size(list) : 0;
}

// First and last chainage of the road's horizontal alignment; false for a
// road without elements.
bool RoadChainRange(wks_road_t *road, double *start, double *end)
{
    // Needs at least two horizontal elements, not just one. The range runs from the first
    // element's start to the last element's start plus its length: a first element at 0 and a last
    // at 900 with length 100 give 0 to 1000. It also gives false when either end is not finite or
    // the end does not lie past the start.
    int count = road_number_horizon(&road->road);
    if (count < 2)
        return false;
    const horizon_element_t *first = road_horizon(&road->road, 0);
    const horizon_element_t *last = road_horizon(&road->road, count - 1);
    *start = first->start_chainage;
    *end = last->start_chainage + last->length;
    return std::isfinite(*start) && std::isfinite(*end) && *end > *start;
}

} // namespace

// The steps must run in this order: every control must exist before it is bound, and before
// FillRoadChoice and ApplyMode touch it.
RoadSectionDialog::RoadSectionDialog(wxWindow *parent, RoadSectionMode mode, wxWindowID, const wxPoint &,
                                     const wxSize &)
{
    // 1. The dialog.
    Create(parent, wxID_ANY, _("Road section"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);

    // 2. Its rows, top to bottom.
    auto *column = new wxFlexGridSizer(0, 1, 0, 0);
    auto *roadRow = new wxBoxSizer(wxHORIZONTAL);
    m_roadLabel = new wxStaticText(this, ID_STATICTEXT5, _("Road"), wxDefaultPosition, wxDefaultSize, 0,
                                   "ID_STATICTEXT5");
    roadRow->Add(m_roadLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_roadChoice = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "ID_CHOICE1");
    roadRow->Add(m_roadChoice, 1, wxALL | wxEXPAND, 5);
    column->Add(roadRow, 1, wxALL | wxEXPAND, 5);

    auto *bufferRow = new wxBoxSizer(wxHORIZONTAL);
    m_bufferWidthLabel = new wxStaticText(this, ID_STATICTEXT4, _("Buffer width"), wxDefaultPosition,
                                          wxDefaultSize, 0, "ID_STATICTEXT4");
    bufferRow->Add(m_bufferWidthLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Defaults are 1.0 for the buffer and 40.0 for the section; in longitude mode ApplyMode
    // empties the section field.
    m_bufferWidthField = new wxTextCtrl(this, ID_TEXTCTRL4, "1.0", wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, "ID_TEXTCTRL4");
    bufferRow->Add(m_bufferWidthField, 1, wxALL | wxEXPAND, 5);
    column->Add(bufferRow, 1, wxALL | wxEXPAND, 5);

    auto *sectionRow = new wxBoxSizer(wxHORIZONTAL);
    m_sectionWidthLabel = new wxStaticText(this, ID_STATICTEXT6, _("Section width"), wxDefaultPosition,
                                           wxDefaultSize, 0, "ID_STATICTEXT6");
    sectionRow->Add(m_sectionWidthLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_sectionWidthField = new wxTextCtrl(this, ID_TEXTCTRL5, "40.0", wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "ID_TEXTCTRL5");
    sectionRow->Add(m_sectionWidthField, 1, wxALL | wxEXPAND, 5);
    column->Add(sectionRow, 1, wxALL | wxEXPAND, 5);

    auto *listBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Chain list"));
    // Single selection lets OnDelete treat the first selected row as the only one.
    m_chainList = new RowListView(this, ID_LISTVIEW1, wxDefaultPosition, wxSize(250, 300),
                                  wxLC_REPORT | wxLC_SINGLE_SEL, "ID_LISTVIEW1");
    listBox->Add(m_chainList, 1, wxALL | wxEXPAND, 5);
    auto *listButtons = new wxBoxSizer(wxVERTICAL);
    m_importButton = new wxButton(this, ID_BUTTON1, _("Import"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON1");
    m_generateButton = new wxButton(this, ID_BUTTON5, _("Generate"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "ID_BUTTON5");
    m_addButton = new wxButton(this, ID_BUTTON3, _("Add"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               "ID_BUTTON3");
    m_deleteButton = new wxButton(this, ID_BUTTON4, _("Delete"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON4");
    m_clearButton = new wxButton(this, ID_BUTTON2, _("Clear"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON2");
    for (wxButton *button : {m_importButton, m_generateButton, m_addButton, m_deleteButton, m_clearButton})
        listButtons->Add(button, 0, wxALL | wxEXPAND, 5);
    listBox->Add(listButtons, 0, wxALL | wxALIGN_TOP, 5);
    column->Add(listBox, 1, wxALL | wxEXPAND, 5);

    auto *dialogButtons = new wxBoxSizer(wxHORIZONTAL);
    // OK keeps wxID_OK, but the handler bound further down does not skip the event, so the dialog
    // closes only through EndModal in OnOK. Cancel keeps the standard closing and runs no checks.
    m_okButton = new wxButton(this, wxID_OK, _("OK"));
    dialogButtons->Add(m_okButton, 1, wxALL, 5);
    m_cancelButton = new wxButton(this, wxID_CANCEL);
    dialogButtons->Add(m_cancelButton, 1, wxALL, 5);
    column->Add(dialogButtons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // Fit sizes the dialog to its contents, and SetSizeHints makes that size the minimum.
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);
    Centre();

    // 3. The list buttons, and OK, which checks before it closes.
    m_importButton->Bind(wxEVT_BUTTON, &RoadSectionDialog::OnImport, this);
    m_generateButton->Bind(wxEVT_BUTTON, &RoadSectionDialog::OnGenerate, this);
    m_addButton->Bind(wxEVT_BUTTON, &RoadSectionDialog::OnAddChain, this);
    m_deleteButton->Bind(wxEVT_BUTTON, &RoadSectionDialog::OnDelete, this);
    m_clearButton->Bind(wxEVT_BUTTON, &RoadSectionDialog::OnClear, this);
    m_okButton->Bind(wxEVT_BUTTON, &RoadSectionDialog::OnOK, this);

    // 4.-6. Mode, roads, columns.
    m_mode = mode;
    // After this, entry i of the choice is road i of g_workspace->roads, which is the mapping
    // GetRoad relies on.
    FillRoadChoice();
    ApplyMode();
}

RoadSectionDialog::~RoadSectionDialog() = default;

// Appends one entry per workspace road, in order, showing the file-name part of its path. A road
// that cannot be read gets an empty entry so positions stay aligned. The first road is selected
// when there is any.
void RoadSectionDialog::FillRoadChoice()
{
    if (!g_workspace)
        return;
    for (size_t i = 0; i < SizeOf(g_workspace->roads); ++i) {
        wks_road_t *road = ItemAt<wks_road_t>(g_workspace->roads, i);
        m_roadChoice->Append(road ? wxFileName(wxString::FromUTF8(road->path)).GetFullName() : wxString());
    }
    if (m_roadChoice->GetCount() > 0)
        m_roadChoice->SetSelection(0);
}

// Column 0 holds the 1-based index, and columns 1 and 2 hold the row's two numbers. The columns
// are inserted, not replaced, so this is run once. In longitude mode the section width is emptied
// and made read-only, and AcceptInput does not check it.
void RoadSectionDialog::ApplyMode()
{
    m_chainList->InsertColumn(0, _("Index"), wxLIST_FORMAT_LEFT, 50);
    if (m_mode == ROAD_SECTION_LONGITUDE) {
        m_chainList->InsertColumn(1, _("Start chain"), wxLIST_FORMAT_LEFT, 100);
        m_chainList->InsertColumn(2, _("End chain"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
        m_sectionWidthField->SetValue(wxEmptyString);
        m_sectionWidthField->SetEditable(false);
        SetTitle(_("Longitude section"));
    } else {
        m_chainList->InsertColumn(1, _("Chain"), wxLIST_FORMAT_LEFT, 100);
        m_chainList->InsertColumn(2, _("Altitude"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
        m_sectionWidthField->SetEditable(true);
        SetTitle(_("Latitude section"));
    }
}

// ---- The caller's answers ------------------------------------------------------------

int RoadSectionDialog::GetRoadIndex() const
{
    // wxChoice gives -1 (wxNOT_FOUND) when nothing is selected.
    return m_roadChoice->GetSelection();
}

wks_road_t *RoadSectionDialog::GetRoad() const
{
    const int index = GetRoadIndex();
    // Null when no road is selected, when there is no workspace, or when the lookup fails.
    return index < 0 || !g_workspace ? nullptr : ItemAt<wks_road_t>(g_workspace->roads, (size_t)index);
}

std::vector<std::array<double, 2>> RoadSectionDialog::GetRows() const
{
    // Both numbers are parsed back from columns 1 and 2, so they are the values as the list shows
    // them, not the doubles first passed to AppendRow.
    std::vector<std::array<double, 2>> rows;
    const int count = m_chainList->GetItemCount();
    rows.reserve((size_t)count);
    for (int i = 0; i < count; ++i)
        rows.push_back({SectionText::LeadingNumber(m_chainList->GetCell(i, 1).c_str()),
                        SectionText::LeadingNumber(m_chainList->GetCell(i, 2).c_str())});
    return rows;
}

double RoadSectionDialog::GetBufferWidth() const
{
    // Only reads the leading number; AcceptInput is where the text is checked.
    return SectionText::LeadingNumber(m_bufferWidthField->GetValue());
}

double RoadSectionDialog::GetSectionWidth() const
{
    return SectionText::LeadingNumber(m_sectionWidthField->GetValue());
}

// The chainage is formatted with Fixed3Text, and that text is parsed back and returned. Callers
// key ListedChains by this displayed value, which is what later duplicate tests and GetRows see.
// The index is the row count plus one at the time of appending.
double RoadSectionDialog::AppendRow(double first, double second)
{
    const long row = m_chainList->GetItemCount();
    std::string chain = SectionText::Fixed3Text(first);
    const double listed = SectionText::LeadingNumber(chain.c_str());
    m_chainList->AppendRow({std::to_string(row + 1), std::move(chain), SectionText::Fixed3Text(second)});
    return listed;
}

// A multimap keeps rows that show the same chainage as separate entries; each value is a 0-based
// row position.
RoadSectionDialog::ListedChains RoadSectionDialog::GetListedChains() const
{
    ListedChains listed;
    for (long i = 0; i < m_chainList->GetItemCount(); ++i)
        listed.emplace(SectionText::LeadingNumber(m_chainList->GetCell(i, 1).c_str()), i);
    return listed;
}

long RoadSectionDialog::SameChainRow(const ListedChains &listed, double chain)
{
    // The lower_bound window spans ±0.002, wider than the 0.001 test, so entries at the window
    // edge are still tested. Of all rows closer than 0.001 it keeps the lowest position: for chain
    // 10.0004 with 9.999 at row 4 and 10.000 at row 2, only row 2 is within 0.001, so the answer
    // is 2. The answer is -1 when no row matches.
    long first = -1;
    // The map narrows the search; the test itself is the plain distance.
    for (auto it = listed.lower_bound(chain - 2 * SAME_CHAIN); it != listed.end() && it->first < chain + 2 * SAME_CHAIN;
         ++it)
        if (std::fabs(it->first - chain) < SAME_CHAIN && (first < 0 || it->second < first))
            first = it->second;
    return first;
}

void RoadSectionDialog::Warn(const wxString &message)
{
    // The message box is modal and parented to this dialog.
    wxMessageBox(message, _("Warning"), wxOK | wxCENTRE | wxICON_WARNING, this);
}

bool RoadSectionDialog::ChooseImportFile(wxString *path)
{
    // The stack chooser is used only when SetFileChooser set none, and it lives only for this
    // call. The chooser's answer is returned, and it fills path.
    DialogFileChooser standard;
    FileChooser *chooser = m_fileChooser ? m_fileChooser : &standard;
    return chooser->Choose(this, _("Please select chain list file to import..."),
                           wxString::FromAscii(wxFileSelectorDefaultWildcardStr), wxFD_OPEN, path);
}

// ---- OK ---------------------------------------------------------------------------------

bool RoadSectionDialog::AcceptInput()
{
    // The checks run in order and stop at the first failure, so one OK press shows at most one
    // warning. The road message tells an empty choice apart from a missing selection.
    wks_road_t *road = GetRoad();
    if (!road) {
        Warn(m_roadChoice->GetCount() == 0 ? _("The project has no road. Import a road first.")
                                           : _("Please select a road."));
        return false;
    }
    double width = 0;
    // The text must pass SectionText::WholeNumber and be above 0. The value is only checked here,
    // and width is reused for the section width; the getters re-read the fields.
    if (!SectionText::WholeNumber(m_bufferWidthField->GetValue(), &width) || width <= 0) {
        Warn(_("Buffer width must be a number greater than 0."));
        return false;
    }
    // Checked only in latitude mode; in longitude mode the field is empty and read-only.
    if (m_mode == ROAD_SECTION_LATITUDE &&
        (!SectionText::WholeNumber(m_sectionWidthField->GetValue(), &width) || width <= 0)) {
        Warn(_("Section width must be a number greater than 0."));
        return false;
    }
    if (m_chainList->GetItemCount() == 0) {
        Warn(_("The chain list is empty. Import, generate or add chains first."));
        return false;
    }
    // Runs last because it needs the road found above.
    return CheckRows(road);
}

// Rows the engine would drop without a word: chainages beyond the road's
// ends and longitude ranges that do not run forward.
bool RoadSectionDialog::CheckRows(wks_road_t *road)
{
    double start = 0, end = 0;
    // Without a usable range no row can be judged, so OK is refused here.
    if (!RoadChainRange(road, &start, &end)) {
        Warn(_("The selected road has no alignment to cut sections from."));
        return false;
    }
    const std::vector<std::array<double, 2>> rows = GetRows();
    std::vector<int> outside, backwards;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The Index column's text is what the messages name, so rows are reported by the numbers
        // the user sees.
        const int number = std::atoi(m_chainList->GetCell(long(i), 0).c_str());
        // Longitude rows are tested on both chainages. Latitude rows are tested on the chain only,
        // because column 2 holds an altitude.
        const size_t checked = m_mode == ROAD_SECTION_LONGITUDE ? 2 : 1;
        for (size_t k = 0; k < checked; ++k)
            if (rows[i][k] < start - ON_ROAD_TOLERANCE || rows[i][k] > end + ON_ROAD_TOLERANCE) {
                outside.push_back(number);
                break;
            }
        // Written as !(end > start), so equal ends and NaN both count as backwards.
        if (m_mode == ROAD_SECTION_LONGITUDE && !(rows[i][1] > rows[i][0]))
            backwards.push_back(number);
    }
    // Rows outside the road are reported first; rows that run backwards are shown only on a later
    // OK press, once every row is on the road.
    if (!outside.empty()) {
        Warn(wxString::Format(wxPLURAL("Row %s of the chain list lies outside the road, which runs from %s to %s.",
                                       "Rows %s of the chain list lie outside the road, which runs from %s to %s.",
                                       outside.size()),
                              SectionText::LineNumbers(outside), SectionText::Fixed3(start), SectionText::Fixed3(end)));
        return false;
    }
    if (!backwards.empty()) {
        Warn(wxString::Format(wxPLURAL("Row %s of the chain list does not end after it starts.",
                                       "Rows %s of the chain list do not end after they start.", backwards.size()),
                              SectionText::LineNumbers(backwards)));
        return false;
    }
    return true;
}

// ---- List buttons, in binding order -------------------------------------------------

void RoadSectionDialog::OnImport(wxCommandEvent &)
{
    wxString path;
    if (!ChooseImportFile(&path))
        return;
    std::vector<ChainListLine> rows;
    std::vector<int> unread;
    wxString error;
    // Room is clamped at 0 and passed as the number of rows the list can still take. When the
    // reader fails, its error is shown and nothing is appended.
    const long room = std::max(0L, SectionText::MAX_ROWS - long(m_chainList->GetItemCount()));
    if (!SectionText::ReadParsedRows(path, room, &rows, &unread, &error)) {
        Warn(error);
        return;
    }
    // Each appended chain goes into listed at once, so a file listing the same chainage twice adds
    // it only once, just as it skips a chainage already in the list.
    ListedChains listed = GetListedChains();
    int added = 0, duplicates = 0;
    // Freeze and Thaw wrap the batch so the list redraws once.
    m_chainList->Freeze();
    for (const ChainListLine &row : rows) {
        if (SameChainRow(listed, row.first) >= 0) {
            ++duplicates;
            continue;
        }
        const double chain = AppendRow(row.first, row.second);
        listed.emplace(chain, long(m_chainList->GetItemCount()) - 1);
        ++added;
    }
    m_chainList->Thaw();
    ReportImport(added, unread, duplicates);
}

// The 0.001 in the text is SAME_CHAIN, the distance SameChainRow tests.
wxString RoadSectionDialog::DuplicatesDropped(int duplicates)
{
    return wxString::Format(wxPLURAL("%d row was dropped as a duplicate: its chainage lies within 0.001 of one "
                                     "already listed.",
                                     "%d rows were dropped as duplicates: their chainages lie within 0.001 of ones "
                                     "already listed.",
                                     duplicates),
                            duplicates);
}

// Absent parts are passed as empty strings. A warning appears when ImportReport returns text, or
// when it returns nothing and no row was added.
void RoadSectionDialog::ReportImport(int added, const std::vector<int> &unread, int duplicates)
{
    const wxString report = SectionText::ImportReport(
        wxString::Format(wxPLURAL("%d row was imported.", "%d rows were imported.", added), added),
        unread.empty() ? wxString()
                       : wxString::Format(wxPLURAL("Line %s of the file is not two numbers separated by a comma or "
                                                   "semicolon and was skipped.",
                                                   "Lines %s of the file are not two numbers separated by a comma "
                                                   "or semicolon and were skipped.",
                                                   unread.size()),
                                          SectionText::LineNumbers(unread)),
        duplicates > 0 ? DuplicatesDropped(duplicates) : wxString());
    if (!report.empty())
        Warn(report);
    else if (added == 0)
        Warn(_("The file holds no chain list rows."));
}

namespace {

// The rows "Generate" would make, or a refusal at the field to correct.
bool CountGeneratedRows(GenChainsDialog &dialog, double *start, double *spacing, double *count, wxString *why,
                        wxWindow **field)
{
    // Start, end and spacing are parsed in that order, and the first that fails is refused at its
    // own field.
    double end = 0;
    const struct {
        wxTextCtrl *field;
        double *value;
        wxString name;
    } numbers[] = {{dialog.GetStartField(), start, _("Start chain")},
                   {dialog.GetEndField(), &end, _("End chain")},
                   {dialog.GetSpacingField(), spacing, _("Chain spacing")}};
    for (const auto &n : numbers)
        if (!SectionText::WholeNumber(n.field->GetValue(), n.value))
            return DialogInputCheck::Refuse(wxString::Format(_("%s must be a number."), n.name), n.field, why,
                                            field);
    // Both tests are written negated, so NaN is refused too.
    if (!(end > *start))
        return DialogInputCheck::Refuse(_("The end chain must be greater than the start chain."),
                                        dialog.GetEndField(), why, field);
    if (!(*spacing > 0))
        return DialogInputCheck::Refuse(_("The chain spacing must be greater than 0."), dialog.GetSpacingField(),
                                        why, field);
    *count = std::floor((end - *start) / *spacing * (1 + WHOLE_COUNT_TOLERANCE));
    // Below 1 means the spacing is longer than the distance from start to end.
    if (*count < 1)
        return DialogInputCheck::Refuse(_("The chain spacing is longer than the distance from start to end chain."),
                                        dialog.GetSpacingField(), why, field);
    // Too large a count is refused before any row is built.
    if (*count > RoadSectionDialog::MAX_GENERATED_ROWS)
        return DialogInputCheck::Refuse(
            wxString::Format(_("This spacing gives %.0f rows; at most %ld can be generated at once."), *count,
                             RoadSectionDialog::MAX_GENERATED_ROWS),
            dialog.GetSpacingField(), why, field);
    return true;
}

} // namespace

// Install runs the same check inside the child dialog while it is open. It is run again after
// ShowModal, with no field, so start, spacing and count come from the final text.
void RoadSectionDialog::OnGenerate(wxCommandEvent &)
{
    GenChainsDialog dialog(this, wxID_ANY);
    double start = 0, spacing = 0, count = 0;
    DialogInputCheck::Install(
        dialog,
        [&](wxString *why, wxWindow **field) { return CountGeneratedRows(dialog, &start, &spacing, &count, why, field); },
        _("Warning"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString why;
    if (!CountGeneratedRows(dialog, &start, &spacing, &count, &why, nullptr)) {
        Warn(why);
        return;
    }
    // A chainage listed twice would make two sections of the same name.
    ListedChains listed = GetListedChains();
    std::vector<double> values;
    int added = 0, duplicates = 0;
    // Each value is computed from k rather than by adding spacing each time, so rounding does not
    // build up along the list. Duplicates are tested on the displayed value.
    for (long k = 0; k < (long)count; ++k) {
        const double value = k * spacing + start;
        if (SameChainRow(listed, SectionText::LeadingNumber(SectionText::Fixed3Text(value).c_str())) >= 0)
            ++duplicates;
        else
            values.push_back(value);
    }
    // All or nothing: when the rows left after dropping duplicates do not fit, none is appended.
    if (!HasRoomFor(long(values.size())))
        return;
    m_chainList->Freeze();
    for (double value : values) {
        // Longitude rows run from value to value + spacing, so the 0 to 0.3 example gives 0–0.1,
        // 0.1–0.2 and 0.2–0.3. Latitude rows get altitude 0.
        const double chain = AppendRow(value, m_mode == ROAD_SECTION_LONGITUDE ? value + spacing : 0.0);
        listed.emplace(chain, long(m_chainList->GetItemCount()) - 1);
        ++added;
    }
    m_chainList->Thaw();
    // A message appears only when duplicates were dropped; otherwise the new rows are the only
    // feedback.
    if (duplicates > 0)
        Warn(wxString::Format(wxPLURAL("%d row was generated.", "%d rows were generated.", added), added) + " " +
             DuplicatesDropped(duplicates));
}

bool RoadSectionDialog::ReadNewChain(AddChainDialog &dialog, double *first, double *second, wxString *why,
                                     wxWindow **field) const
{
    // Messages use the labels OnAddChain set, so they say "Start chain" or "Chain" to match the
    // mode.
    if (!SectionText::WholeNumber(dialog.GetFirstField()->GetValue(), first))
        return DialogInputCheck::Refuse(wxString::Format(_("%s must be a number."), dialog.GetFirstLabel()->GetLabel()),
                                        dialog.GetFirstField(), why, field);
    if (!SectionText::WholeNumber(dialog.GetSecondField()->GetValue(), second))
        return DialogInputCheck::Refuse(
            wxString::Format(_("%s must be a number."), dialog.GetSecondLabel()->GetLabel()), dialog.GetSecondField(),
            why, field);
    // Only the first number is tested for duplicates. The reported row is the 1-based position,
    // which is same + 1.
    const long same = SameChainRow(GetListedChains(), *first);
    if (same >= 0)
        return DialogInputCheck::Refuse(wxString::Format(_("Chain %s is already in the list (row %ld)."),
                                                         SectionText::Fixed3(*first), same + 1),
                                        dialog.GetFirstField(), why, field);
    return true;
}

// A list is bounded as a whole, however its rows came: imported, generated
// or added one by one.
bool RoadSectionDialog::HasRoomFor(long rows)
{
    // Written as a subtraction: with a bound of 1000 and 995 rows listed, 5 fit and 6 are refused.
    const long listed = m_chainList->GetItemCount();
    if (rows <= SectionText::MAX_ROWS - listed)
        return true;
    Warn(wxString::Format(_("The chain list holds %ld rows; %ld more would pass the %ld rows a list may hold."), listed,
                          rows, SectionText::MAX_ROWS));
    return false;
}

void RoadSectionDialog::OnAddChain(wxCommandEvent &)
{
    // Room is checked before the dialog opens, so no chain is typed only to be turned away.
    if (!HasRoomFor(1))
        return;
    AddChainDialog dialog(this, wxID_ANY);
    if (m_mode == ROAD_SECTION_LONGITUDE) {
        dialog.GetFirstLabel()->SetLabel(_("Start chain"));
        dialog.GetSecondLabel()->SetLabel(_("End chain"));
    } else {
        dialog.GetFirstLabel()->SetLabel(_("Chain"));
        dialog.GetSecondLabel()->SetLabel(_("Height"));
    }
    double first = 0, second = 0;
    DialogInputCheck::Install(
        dialog, [&](wxString *why, wxWindow **field) { return ReadNewChain(dialog, &first, &second, why, field); },
        _("Warning"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString why;
    if (!ReadNewChain(dialog, &first, &second, &why, nullptr)) {
        Warn(why);
        return;
    }
    // The end-after-start test for longitude rows waits until OK, in CheckRows.
    AppendRow(first, second);
}

void RoadSectionDialog::OnDelete(wxCommandEvent &)
{
    // Does nothing when no row is selected. Remaining rows keep their Index text.
    const long row = m_chainList->GetFirstSelected();
    if (row >= 0)
        m_chainList->DeleteItem(row);
}

void RoadSectionDialog::OnClear(wxCommandEvent &)
{
    // Clears every row at once, without asking.
    m_chainList->DeleteAllItems();
}

void RoadSectionDialog::OnOK(wxCommandEvent &)
{
    // When a check fails, AcceptInput has already warned and the dialog stays open.
    if (AcceptInput())
        EndModal(wxID_OK);
}
