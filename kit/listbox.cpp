#include "kit/listbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>

#include "kit/widgets_qt.h"

namespace kit {

struct TListBox::Impl {
    Settings settings;
    std::vector<QImage> bitmaps;  // one per item; null where the file is missing
    QListWidget* list = nullptr;
    int rowHeight = 0;
    int textLeft = 0;
    bool drawsRows = false;

    void UserSelected(int row) {
        if (row < 0 || row >= static_cast<int>(settings.items.size())) return;
        if (settings.value.set) settings.value.set(settings.items[row]);
        if (settings.bChange) settings.bChange();
    }
};

namespace {

std::string TrimmedLower(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    std::string s = text.substr(first, last - first + 1);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The list's outer height once its rows fit whole: the space inside the frame rounded
// down to whole rows (one row at least), as such lists do, so that no row is ever cut
// off and scrolling a row at a time always ends on whole rows.
int WholeRowsHeight(int height, int rowHeight, int frame) {
    if (rowHeight <= 0) return height;
    const int rows = std::max(1, (height - 2 * frame) / rowHeight);
    return rows * rowHeight + 2 * frame;
}

// Gives every row the list's row height and, in a list with item bitmaps, draws the
// rows: bitmap i at the left edge, the text from 3 pixels right of the first bitmap's
// width, vertically centred.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const TListBox::Impl& impl, QObject* parent) : QStyledItemDelegate(parent), impl_(impl) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!impl_.drawsRows) return QStyledItemDelegate::paint(p, option, index);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        p->fillRect(option.rect, selected ? palette.color(QPalette::Active, QPalette::Highlight)
                                          : palette.color(QPalette::Active, QPalette::Base));
        const int row = index.row();
        if (row >= 0 && row < static_cast<int>(impl_.bitmaps.size()) && !impl_.bitmaps[row].isNull()) {
            const QImage& bitmap = impl_.bitmaps[row];
            p->drawImage(QPoint(option.rect.left(), option.rect.top() + (option.rect.height() - bitmap.height()) / 2),
                         bitmap);
        }
        p->setFont(option.font);
        p->setPen(selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                           : palette.color(QPalette::Active, QPalette::Text));
        const QRect text = option.rect.adjusted(impl_.textLeft, 0, 0, 0);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), impl_.rowHeight);
    }

private:
    const TListBox::Impl& impl_;
};

// A click on an item is the user's selection even when that item is already the
// current one (the list may start on an item other than its bound text), so it
// stores and calls back then too; a click that moves the selection is reported once,
// through currentRowChanged.
class ListWidget : public QListWidget {
public:
    explicit ListWidget(TListBox::Impl& impl) : impl_(impl) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int before = currentRow();
        QListWidget::mousePressEvent(event);
        if (event->button() != Qt::LeftButton) return;
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && at.row() == before && currentRow() == before) impl_.UserSelected(before);
    }

private:
    TListBox::Impl& impl_;
};

}  // namespace

TListBox::TListBox(TDialog& dialog, const Settings& settings) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.settings = settings;
    auto* list = new ListWidget(impl);
    impl.list = list;
    list->setFont(FontOf(settings.font, WindowOf(dialog)->font()));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->setFrameShape(QFrame::Box);
    list->setFrameShadow(QFrame::Plain);
    list->setLineWidth(1);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    for (const auto& item : settings.items) list->addItem(QString::fromStdString(item));

    if (!settings.bitmapFiles.empty()) {
        for (const auto& file : settings.bitmapFiles) impl.bitmaps.push_back(ReadPictureFile(file));
        impl.bitmaps.resize(settings.items.size());
        const QImage& first = impl.bitmaps.empty() ? QImage() : impl.bitmaps.front();
        // Rows are as high as the first bitmap; without it they keep the font's line so
        // they stay usable.
        impl.rowHeight = first.isNull() ? QFontMetrics(list->font()).height() + 2 : first.height();
        impl.textLeft = first.isNull() ? 3 : first.width() + 3;
        impl.drawsRows = true;
    } else {
        impl.rowHeight = QFontMetrics(list->font()).height() + 2;
    }
    list->setItemDelegate(new RowDelegate(impl, list));

    QObject::connect(list, &QListWidget::currentRowChanged, list, [&impl](int row) { impl.UserSelected(row); });
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    PixelRect rect = DialogUnitsToPixels(UnitsRule::Control, settings.at);
    rect.height = WholeRowsHeight(rect.height, impl.rowHeight, list->frameWidth());
    SetCore(MakeControlCore(dialog, list, rect));
    dialog.core().mnemonics->TakesTypedText(list);  // a typed letter finds an item
}

TListBox::~TListBox() { DestroyWidget(); }

TListBox* TListBox::New(TDialog& dialog, const Settings& settings) {
    return dialog.Adopt(std::unique_ptr<TListBox>(new TListBox(dialog, settings)));
}

void TListBox::OnDialogInit() {
    Impl& impl = *impl_;
    if (impl.settings.items.empty()) return;
    int row = 0;
    if (impl.settings.value.get) {
        const std::string wanted = TrimmedLower(impl.settings.value.get());
        for (size_t i = 0; i < impl.settings.items.size(); ++i) {
            if (TrimmedLower(impl.settings.items[i]) == wanted) {
                row = static_cast<int>(i);
                break;
            }
        }
    }
    const QSignalBlocker quiet(impl.list);  // the first selection is no user's choice
    impl.list->setCurrentRow(row);
    impl.list->scrollToItem(impl.list->item(row));
}

int TListBox::SelectedIndex() const { return impl_->list->currentRow(); }

void TListBox::Select(int index) {
    if (index < 0 || index >= impl_->list->count()) return;
    impl_->list->setCurrentRow(index);  // calls back through currentRowChanged on a change
}

int TListBox::RowHeight() const { return impl_->rowHeight; }

}  // namespace kit
