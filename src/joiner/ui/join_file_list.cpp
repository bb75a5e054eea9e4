/*
 * Keeps the joiner's files in a tree widget. AddFile measures each file's length and writes a row
 * with its name, shown length, hidden milliseconds and hidden path; the getters read those hidden
 * columns back. Reordering swaps row texts in place rather than moving items. Removal takes the
 * chosen row out and reselects the row that has the focus.
 */
#include "joiner/ui/join_file_list.h"

#include "base/app_error.h"
#include "base/messages.h"
#include "base/time_text.h"
#include "base/ui/widget_text.h"
#include "joiner/file_seconds.h"

#include <QHeaderView>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// The list repaints once when the last of several rows is in.
class UpdatesSuspended {
public:
    // Turns painting off for the guard's lifetime; the destructor turns it back on however the
    // scope is left.
    explicit UpdatesSuspended(QWidget* widget)
        : m_widget(widget)
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() { m_widget->setUpdatesEnabled(true); }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* m_widget;
};

} // namespace

TJoinFileList::TJoinFileList(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderLabels({ QTr("文件名"), QTr("时长"), QTr("毫秒"), QTr("路径") });
    setColumnWidth(ColumnName, 200);
    setColumnWidth(ColumnDuration, 80);
    setColumnHidden(ColumnMs, true);
    setColumnHidden(ColumnPath, true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(false);
    // The selected row stays marked while the buttons beside have the focus.
    QPalette colours = palette();
    // The inactive highlight colours are copied from the active ones, so losing focus does not
    // change the look of the selection.
    for (const QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
}

void TJoinFileList::AddFiles(const std::vector<std::string>& files)
{
    const UpdatesSuspended suspended(this);
    for (const std::string& file : files)
        AddFile(file);
}

void TJoinFileList::AddFile(const std::string& path)
{
    double seconds = 0;
    try {
        // A file whose length cannot be read is warned about and skipped, so every listed row
        // carries a length.
        seconds = FileSeconds(path);
    } catch (const AppError& error) {
        ShowWarning(Tr("文件打开失败"), error.what());
        return;
    }
    auto* row = new QTreeWidgetItem(this);
    row->setText(ColumnName, QString::fromStdString(std::filesystem::path(path).filename().string()));
    row->setText(
        ColumnDuration, QString::fromStdString(SecondsToTimeText(static_cast<std::int32_t>(seconds))));
    row->setText(ColumnMs, QString::number(static_cast<qint64>(seconds * 1000)));
    row->setText(ColumnPath, QString::fromStdString(path));
}

void TJoinFileList::SwapRows(QTreeWidgetItem* a, QTreeWidgetItem* b)
{
    // All texts move, the hidden ones included, so each path stays with its own length.
    for (int column = 0; column < std::min(a->columnCount(), b->columnCount()); ++column) {
        const QString text = a->text(column);
        a->setText(column, b->text(column));
        b->setText(column, text);
    }
}

void TJoinFileList::MoveFocusedRow(int step, const char* noRowText)
{
    QTreeWidgetItem* row = currentItem();
    if (!row) {
        ShowInfo(Tr("提示"), Tr(noRowText));
        return;
    }
    // topLevelItem gives null past either end, so moving the first row up or the last row down
    // does nothing.
    QTreeWidgetItem* neighbour = topLevelItem(indexOfTopLevelItem(row) + step);
    if (!neighbour)
        return;
    SwapRows(row, neighbour);
    // The moved file stays selected, so a repeated click moves it further.
    setCurrentItem(neighbour, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QTreeWidgetItem* TJoinFileList::ChosenRow() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // A selected row wins over the focused one; with single selection at most one row is selected.
    return selected.isEmpty() ? currentItem() : selected.constFirst();
}

void TJoinFileList::RemoveChosenRow()
{
    QTreeWidgetItem* row = ChosenRow();
    if (!row)
        return;
    // takeTopLevelItem hands the row over, and the unique_ptr deletes it when the method returns.
    const std::unique_ptr<QTreeWidgetItem> removed(takeTopLevelItem(indexOfTopLevelItem(row)));
    // When nothing is left selected but a row has the focus, that row is selected, so ChosenRow
    // and the view agree.
    if (selectedItems().isEmpty() && currentItem())
        currentItem()->setSelected(true);
}

std::optional<std::string> TJoinFileList::ChosenPath() const
{
    const QTreeWidgetItem* row = ChosenRow();
    if (!row)
        return std::nullopt;
    return row->text(ColumnPath).toStdString();
}

std::vector<std::string> TJoinFileList::Paths() const
{
    std::vector<std::string> paths;
    for (int i = 0; i < topLevelItemCount(); ++i)
        paths.push_back(topLevelItem(i)->text(ColumnPath).toStdString());
    return paths;
}

double TJoinFileList::ListSeconds() const
{
    qint64 ms = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        ms += topLevelItem(i)->text(ColumnMs).toLongLong();
    // Summing whole milliseconds, rows of 1500 and 2250 ms give 3.75 s.
    return ms / 1000.0;
}
