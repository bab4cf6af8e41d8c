/*
 * Builds the vertical-section dialog and keeps its rows in a RowListView: column 0 holds a 1-based
 * index, and columns 1 to 3 hold x, y and azimuth as three-decimal texts. Add and Import both turn
 * values into those texts with RowTexts and compare rows by RowKey over them, so two rows are
 * equal when they show the same. The getters read values back from shown texts and field texts, so
 * callers get rounded values. OK ends the dialog only after AcceptInput passes.
 */
#include "VSectionDialog.h"

#include "AddVSectionDialog.h"
#include "CustomSectionLine.h"
#include "DialogInputCheck.h"
#include "FileChooser.h"
#include "SectionText.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

// Ids come from wxNewId while statics are initialised; they are not fixed numbers.
const long VSectionDialog::ID_STATICTEXT4 = wxNewId();
const long VSectionDialog::ID_TEXTCTRL6 = wxNewId();
const long VSectionDialog::ID_STATICTEXT5 = wxNewId();
const long VSectionDialog::ID_TEXTCTRL7 = wxNewId();
const long VSectionDialog::ID_LISTVIEW1 = wxNewId();
const long VSectionDialog::ID_BUTTON1 = wxNewId();
const long VSectionDialog::ID_BUTTON2 = wxNewId();
const long VSectionDialog::ID_BUTTON3 = wxNewId();
const long VSectionDialog::ID_BUTTON4 = wxNewId();

// The table is empty: the constructor connects every handler with Bind.
wxBEGIN_EVENT_TABLE(VSectionDialog, wxDialog)
wxEND_EVENT_TABLE()

namespace {

// Adds a label and a text field side by side as one row of column and returns the field, which the
// dialog keeps for reading the width.
wxTextCtrl *AddWidthRow(wxWindow *parent, wxSizer *column, long labelId, const char *labelName,
                        const wxString &label, long fieldId, const char *fieldName, const wxString &value)
{
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, labelId, label, wxDefaultPosition, wxDefaultSize, 0, labelName), 0,
             wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto *field = new wxTextCtrl(parent, fieldId, value, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 fieldName);
    row->Add(field, 1, wxALL | wxEXPAND, 5);
    column->Add(row, 1, wxALL | wxEXPAND, 5);
    return field;
}

} // namespace

VSectionDialog::VSectionDialog(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size)
{
    Create(parent, id, _("Vertical section"), pos, size, wxDEFAULT_DIALOG_STYLE);
    auto *column = new wxFlexGridSizer(0, 1, 0, 0);
    m_bufferWidthField = AddWidthRow(this, column, ID_STATICTEXT4, "ID_STATICTEXT4", _("Buffer width"),
                                     ID_TEXTCTRL6, "ID_TEXTCTRL6", "1.0");
    m_sectionWidthField = AddWidthRow(this, column, ID_STATICTEXT5, "ID_STATICTEXT5", _("Section Width"),
                                      ID_TEXTCTRL7, "ID_TEXTCTRL7", "40");

    auto *listRow = new wxBoxSizer(wxHORIZONTAL);
    // RowListView adds the report and virtual styles itself and keeps the row texts.
    m_sectionList = new RowListView(this, ID_LISTVIEW1, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                                    "ID_LISTVIEW1");
    // Wide enough for its four columns without a scroll bar.
    m_sectionList->SetMinSize(wxSize(380, 300));
    // The columns are inserted before any row, because RowListView::AppendRow sizes each row to
    // the column count at that moment; a row appended earlier would hold no cells.
    m_sectionList->InsertColumn(0, _("Index"), wxLIST_FORMAT_LEFT, 50);
    m_sectionList->InsertColumn(1, _("Center x"), wxLIST_FORMAT_LEFT, 100);
    m_sectionList->InsertColumn(2, _("Center y"), wxLIST_FORMAT_LEFT, 100);
    m_sectionList->InsertColumn(3, _("Azimuth"), wxLIST_FORMAT_LEFT, 100);
    listRow->Add(m_sectionList, 1, wxALL | wxEXPAND, 5);
    auto *listButtons = new wxBoxSizer(wxVERTICAL);
    m_addButton = new wxButton(this, ID_BUTTON1, _("Add"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               "ID_BUTTON1");
    m_importButton = new wxButton(this, ID_BUTTON2, _("Import"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON2");
    m_deleteButton = new wxButton(this, ID_BUTTON3, _("Delete"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON3");
    m_clearButton = new wxButton(this, ID_BUTTON4, _("Clear"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON4");
    for (wxButton *button : {m_addButton, m_importButton, m_deleteButton, m_clearButton})
        listButtons->Add(button, 0, wxALL | wxEXPAND, 5);
    listRow->Add(listButtons, 0, wxALL | wxALIGN_TOP, 5);
    column->Add(listRow, 1, wxALL | wxEXPAND, 5);

    auto *dialogButtons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, _("OK"));
    dialogButtons->Add(m_okButton, 1, wxALL, 5);
    m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
    dialogButtons->Add(m_cancelButton, 1, wxALL, 5);
    column->Add(dialogButtons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);
    column->Fit(this);
    // Fit sizes the dialog to its contents, and SetSizeHints keeps it from shrinking below that.
    column->SetSizeHints(this);
    CentreOnParent();

    m_addButton->Bind(wxEVT_BUTTON, &VSectionDialog::OnAdd, this);
    m_importButton->Bind(wxEVT_BUTTON, &VSectionDialog::OnImport, this);
    m_deleteButton->Bind(wxEVT_BUTTON, &VSectionDialog::OnDelete, this);
    m_clearButton->Bind(wxEVT_BUTTON, &VSectionDialog::OnClear, this);
    m_okButton->Bind(wxEVT_BUTTON, &VSectionDialog::OnOK, this);
}

VSectionDialog::~VSectionDialog() = default;

double VSectionDialog::GetBufferWidth() const
{
    // LeadingNumber reads "2m" as 2 and an empty field as 0, while AcceptInput refuses both; after
    // AcceptInput has passed, the value is the whole field's number and above 0.
    return SectionText::LeadingNumber(m_bufferWidthField->GetValue());
}

double VSectionDialog::GetSectionWidth() const
{
    return SectionText::LeadingNumber(m_sectionWidthField->GetValue());
}

std::vector<VSectionDialog::Row> VSectionDialog::GetRows() const
{
    std::vector<Row> rows;
    const long count = m_sectionList->GetItemCount();
    rows.reserve(size_t(count));
    // Values are read back from the shown texts of columns 1 to 3, so a row added as 1.23456 comes
    // back as 1.235; column 0, the index, is skipped.
    for (long i = 0; i < count; ++i)
        rows.push_back({SectionText::LeadingNumber(m_sectionList->GetCell(i, 1).c_str()),
                        SectionText::LeadingNumber(m_sectionList->GetCell(i, 2).c_str()),
                        SectionText::LeadingNumber(m_sectionList->GetCell(i, 3).c_str())});
    return rows;
}

void VSectionDialog::AppendRow(double x, double y, double azimuth)
{
    AppendRowTexts(RowTexts(x, y, azimuth));
}

void VSectionDialog::AppendRowTexts(std::vector<std::string> texts)
{
    // The index text is the row count plus one, so the first row shows 1.
    texts.insert(texts.begin(), std::to_string(m_sectionList->GetItemCount() + 1));
    m_sectionList->AppendRow(std::move(texts));
}

void VSectionDialog::Warn(const wxString &message)
{
    wxMessageBox(message, _("Warning"), wxOK | wxCENTRE | wxICON_WARNING, this);
}

bool VSectionDialog::AcceptInput()
{
    double width = 0;
    // WholeNumber rather than LeadingNumber, so "2m" or an empty field is refused; 0 or a negative
    // width is refused too.
    if (!SectionText::WholeNumber(m_bufferWidthField->GetValue(), &width) || width <= 0) {
        Warn(_("Buffer width must be a number greater than 0."));
        return false;
    }
    if (!SectionText::WholeNumber(m_sectionWidthField->GetValue(), &width) || width <= 0) {
        Warn(_("Section width must be a number greater than 0."));
        return false;
    }
    if (m_sectionList->GetItemCount() == 0) {
        Warn(_("The section list is empty. Add or import sections first."));
        return false;
    }
    return true;
}

std::vector<std::string> VSectionDialog::RowTexts(double x, double y, double azimuth)
{
    return {SectionText::Fixed3Text(x), SectionText::Fixed3Text(y), SectionText::Fixed3Text(azimuth)};
}

std::string VSectionDialog::RowKey(const std::vector<std::string> &texts)
{
    // Joins the three shown texts, so 1.0 and 1.0004 both give 1.000 and count as the same row.
    return texts[0] + "," + texts[1] + "," + texts[2];
}

VSectionDialog::ListedRows VSectionDialog::GetListedRows() const
{
    ListedRows listed;
    // When two listed rows share a key, emplace keeps the first position.
    for (long i = 0; i < m_sectionList->GetItemCount(); ++i)
        listed.emplace(RowKey({m_sectionList->GetCell(i, 1), m_sectionList->GetCell(i, 2), m_sectionList->GetCell(i, 3)}),
                       i);
    return listed;
}

bool VSectionDialog::ReadNewRow(AddVSectionDialog &dialog, Row *row, wxString *why, wxWindow **field) const
{
    const struct {
        wxTextCtrl *field;
        double *value;
        wxString name;
    } numbers[] = {{dialog.GetCenterXField(), &row->x, _("Center X")},
                   {dialog.GetCenterYField(), &row->y, _("Center Y")},
                   {dialog.GetAzimuthField(), &row->azimuth, _("Azimuth angle")}};
    // The first field that is not a whole number stops the check there; values read before it are
    // already in *row.
    for (const auto &n : numbers)
        if (!SectionText::WholeNumber(n.field->GetValue(), n.value))
            return DialogInputCheck::Refuse(wxString::Format(_("%s must be a number."), n.name), n.field, why,
                                            field);
    // Two equal rows would make two sections in the same place.
    const ListedRows listed = GetListedRows();
    // The new row is compared after rounding, as the list would show it.
    const auto same = listed.find(RowKey(RowTexts(row->x, row->y, row->azimuth)));
    // The message adds 1 to the stored position to give the row number as the Index column shows
    // it.
    if (same != listed.end())
        return DialogInputCheck::Refuse(
            wxString::Format(_("This section is already in the list (row %ld)."), same->second + 1),
            dialog.GetCenterXField(), why, field);
    return true;
}

void VSectionDialog::OnAdd(wxCommandEvent &)
{
    // The list is bounded as a whole, as an import bounds it.
    const long listed = m_sectionList->GetItemCount();
    // Checked before the dialog opens, so the user is not asked for a row that cannot be added.
    if (listed >= SectionText::MAX_ROWS) {
        Warn(wxString::Format(_("The section list holds %ld rows, the most a list may hold."), listed));
        return;
    }
    AddVSectionDialog dialog(this, wxID_ANY);
    Row row{0, 0, 0};
    // The check writes into the same row, captured by reference, as the call made after ShowModal.
    DialogInputCheck::Install(
        dialog, [&](wxString *why, wxWindow **field) { return ReadNewRow(dialog, &row, why, field); },
        _("Warning"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString why;
    // Read again once the dialog has closed, with no field to point to, so row holds the fields'
    // final values and a duplicate is still refused.
    if (!ReadNewRow(dialog, &row, &why, nullptr)) {
        Warn(why);
        return;
    }
    AppendRow(row.x, row.y, row.azimuth);
}

void VSectionDialog::OnImport(wxCommandEvent &)
{
    DialogFileChooser standard;
    // A chooser set with SetFileChooser replaces the toolkit dialog; standard lives only for this
    // call.
    FileChooser *chooser = m_fileChooser ? m_fileChooser : &standard;
    wxString path;
    if (!chooser->Choose(this,
                         _("Please select custom section param file to import(TXT file with Center x,Center y,"
                           "Azimuth a line)..."),
                         wxString::FromAscii(wxFileSelectorDefaultWildcardStr), wxFD_OPEN, &path))
        return;
    std::vector<CustomSectionLine> rows;
    std::vector<int> unread;
    wxString error;
    // room is what the list can still take, never below 0: with 99,990 rows listed it is 10, and
    // an eleventh row in the file refuses the whole import.
    const long room = std::max(0L, SectionText::MAX_ROWS - long(m_sectionList->GetItemCount()));
    // On failure nothing is appended, and the rows gathered so far go with the local vector.
    if (!SectionText::ReadParsedRows(path, room, &rows, &unread, &error)) {
        Warn(error);
        return;
    }
    ListedRows listed = GetListedRows();
    int added = 0, duplicates = 0;
    // Freeze holds back repainting while the rows are appended, and Thaw releases it once at the
    // end.
    m_sectionList->Freeze();
    for (const CustomSectionLine &row : rows) {
        std::vector<std::string> texts = RowTexts(row.x, row.y, row.azimuth);
        // The position stored is the new row's 0-based index. A row that repeats a listed row, or
        // an earlier row of the same file, fails to insert and is counted, not added.
        if (!listed.emplace(RowKey(texts), m_sectionList->GetItemCount()).second) {
            ++duplicates;
            continue;
        }
        AppendRowTexts(std::move(texts));
        ++added;
    }
    m_sectionList->Thaw();
    ReportImport(added, unread, duplicates);
}

void VSectionDialog::ReportImport(int added, const std::vector<int> &unread, int duplicates)
{
    const wxString report = SectionText::ImportReport(
        wxString::Format(wxPLURAL("%d section was imported.", "%d sections were imported.", added), added),
        unread.empty() ? wxString()
                       : wxString::Format(wxPLURAL("Line %s of the file is not three numbers separated by commas "
                                                   "or semicolons and was skipped.",
                                                   "Lines %s of the file are not three numbers separated by "
                                                   "commas or semicolons and were skipped.",
                                                   unread.size()),
                                          SectionText::LineNumbers(unread)),
        duplicates == 0 ? wxString()
                        : wxString::Format(wxPLURAL("%d row was dropped as a duplicate: it repeats a row already "
                                                    "listed.",
                                                    "%d rows were dropped as duplicates: they repeat rows already "
                                                    "listed.",
                                                    duplicates),
                                           duplicates));
    // A report exists whenever lines were skipped or rows dropped. With nothing to report and
    // nothing added, the file held no rows at all, for example only blank lines; a clean import of
    // at least one row shows nothing.
    if (!report.empty())
        Warn(report);
    else if (added == 0)
        Warn(_("The file holds no custom sections."));
}

void VSectionDialog::OnDelete(wxCommandEvent &)
{
    // Only the first selected row is deleted. DeleteItem raises the list's delete event, which
    // drops that row's texts as well.
    const long row = m_sectionList->GetFirstSelected();
    if (row >= 0)
        m_sectionList->DeleteItem(row);
}

void VSectionDialog::OnClear(wxCommandEvent &)
{
    // DeleteAllItems clears the list's texts through the list's own event.
    m_sectionList->DeleteAllItems();
}

void VSectionDialog::OnOK(wxCommandEvent &)
{
    // While the input is refused the dialog stays open; the OK event is not skipped, so it never
    // reaches the default handling that would close the dialog.
    if (AcceptInput())
        EndModal(wxID_OK);
}
