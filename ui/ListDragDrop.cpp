#include "ui/ListDragDrop.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// The dragged row: which window and list it comes from, and its row there.
const QString RowsType = QStringLiteral("application/x-zarimbo-row");

QByteArray rowData(const DragListBox *list, int row)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QByteArray::number(quintptr(list->window())) + ' ' + list->objectName().toLatin1() +
           ' ' + QByteArray::number(row);
}

} // namespace

DragListBox::DragLoop &DragListBox::dragLoop()
{
    static DragLoop loop;
    return loop;
}

void DragListBox::allowDrags()
{
    setDragEnabled(true);
}

void DragListBox::takeDrops(QList<const DragListBox *> sources, bool onRows, Drop drop)
{
    m_sources = std::move(sources);
    m_onRows = onRows;
    m_drop = std::move(drop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Onto a row means anywhere on it; otherwise a drop goes between two rows.
    setDragDropOverwriteMode(onRows);
    setDragDropMode(QAbstractItemView::DragDrop);
    if (onRows) {
        // Rows are refilled as items: each new one takes drops.
        connect(model(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    for (int i = first; i <= last; ++i)
                        item(i)->setFlags(item(i)->flags() | Qt::ItemIsDropEnabled);
                });
    }
}

QStringList DragListBox::mimeTypes() const
{
    return {RowsType};
}

QMimeData *DragListBox::mimeData(const QList<QListWidgetItem *> &items) const
{
    if (items.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(RowsType, rowData(this, row(items.first())));
    return data;
}

Qt::DropActions DragListBox::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool DragListBox::sourceOf(const QMimeData *data, DragListBox **source, int *row) const
{
    const QList<QByteArray> fields = data->data(RowsType).split(' ');
    if (fields.size() != 4 || fields[0] != QByteArray::number(QCoreApplication::applicationPid()) ||
        fields[1] != QByteArray::number(quintptr(window())))
        return false;
    for (const DragListBox *list : m_sources) {
        if (list->objectName().toLatin1() != fields[2])
            continue;
        bool ok = false;
        *row = fields[3].toInt(&ok);
        *source = const_cast<DragListBox *>(list);
        return ok && *row >= 0 && *row < list->count();
    }
    return false;
}

bool DragListBox::dropMimeData(int index, const QMimeData *data, Qt::DropAction)
{
    DragListBox *source = nullptr;
    int sourceRow = -1;
    if (!m_drop || !sourceOf(data, &source, &sourceRow))
        return false;
    // The lists are refilled, and a box may be shown, only once the drag is over.
    auto drop = [this, source, sourceRow, index] { m_drop(source, sourceRow, index); };
    if (source->m_pendingDrop == nullptr && source->state() == DraggingState)
        source->m_pendingDrop = drop;
    else
        drop();
    return true;
}

void DragListBox::startDrag(Qt::DropActions)
{
    const QModelIndexList rows = selectedIndexes();
    if (rows.isEmpty())
        return;
    m_dragged = true;
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData({item(rows.first().row())}));
    // The drop itself edits the catalog; nothing is taken out of this list by the drag.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    if (dragLoop())
        dragLoop()(drag, actions);
    else
        drag->exec(actions, Qt::MoveAction);
    drag->deleteLater();
    if (auto drop = std::exchange(m_pendingDrop, nullptr))
        drop();
}

void DragListBox::mousePressEvent(QMouseEvent *event)
{
    m_pressedAt = event->position().toPoint();
    m_pressedOnRow = indexAt(m_pressedAt).isValid();
    m_dragged = false;
    ListBox::mousePressEvent(event);
}

// The platform gives the button's release back to the list once a drag is over, maybe after
// a move to where it was let go, which the view would take for a choice of the row there.
void DragListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (std::exchange(m_dragged, false))
        event->accept();
    else
        ListBox::mouseReleaseEvent(event);
}

// A row pressed and moved past the drag distance is dragged, wherever the pointer went. Once
// the drag is over, the pointer chooses nothing until the button goes down again.
void DragListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged)
        event->accept();
    else if (dragEnabled() && m_pressedOnRow && (event->buttons() & Qt::LeftButton) &&
             (event->position().toPoint() - m_pressedAt).manhattanLength() >
                 QApplication::startDragDistance())
        QListWidget::mouseMoveEvent(event);
    else
        ListBox::mouseMoveEvent(event);
}

void DragListBox::dragEnterEvent(QDragEnterEvent *event)
{
    DragListBox *source = nullptr;
    int row = -1;
    if (sourceOf(event->mimeData(), &source, &row))
        ListBox::dragEnterEvent(event);
    else
        event->ignore();
}

void DragListBox::dragMoveEvent(QDragMoveEvent *event)
{
    DragListBox *source = nullptr;
    int row = -1;
    if (!sourceOf(event->mimeData(), &source, &row)) {
        event->ignore();
        return;
    }
    ListBox::dragMoveEvent(event);
    // A list that takes drops on its rows takes none beside them.
    if (m_onRows && dropIndicatorPosition() != OnItem)
        event->ignore();
}

// A row moved within its own list is moved by the view itself (its model's moveRows), as
// the platform marks the drag's source, and dropMimeData never hears of it: the list would
// show an order the catalog does not have. As a copy, every drop goes to dropMimeData.
void DragListBox::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    ListBox::dropEvent(event);
}
