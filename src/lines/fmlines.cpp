#include "lines/fmlines.h"

#include "dialogs/messagedialog.h"
#include "dialogs/windowfont.h"
#include "dialogs/windowplace.h"
#include "lines/choicebox.h"
#include "lines/fmhelp.h"
#include "lines/fmrenumber.h"
#include "lines/linesmodel.h"
#include "lines/renumber.h"
#include "lines/textfieldvalidator.h"
#include "settings/loggersettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWindow>

#include <functional>
#include <optional>
#include <utility>

TFrmLineSettings *FrmLineSettings = nullptr;

namespace {

const QColor PaleGreen(192, 220, 192);
constexpr int DesignWidth = 561;
constexpr int DesignHeight = 522;
constexpr int GridLeft = 7;
constexpr int GridTop = 51;
constexpr int GridRightMargin = DesignWidth - GridLeft - 546;
constexpr int GridBottomMargin = DesignHeight - GridTop - 432;
constexpr int ButtonsBottomMargin = DesignHeight - 489;

int ColumnChars(TLineField field)
{
    switch (field) {
    case TLineField::Line:
        return 7;
    case TLineField::LineName:
        return 29;
    case TLineField::Type:
        return 10;
    case TLineField::Mode:
        return 9;
    case TLineField::Timeout:
        return 7;
    case TLineField::EnableCallAnalysis:
        return 6;
    default:
        return 5;
    }
}

// Whole seconds 0 to 99, as the edit gate reads them; a typed value outside
// is brought to the nearer bound instead of being refused.
class TTimeoutSpin : public QSpinBox
{
public:
    using TRead = std::function<TEditResult(const QString &text)>;

    TTimeoutSpin(QWidget *parent, TRead read) : QSpinBox(parent), m_read(std::move(read))
    {
        setRange(TLineRules::MinTimeout, TLineRules::MaxTimeout);
    }

    QValidator::State validate(QString &text, int &) const override
    {
        static const QRegularExpression partial(QStringLiteral("^[+-]?[0-9]*$"));
        if (!partial.match(text).hasMatch())
            return QValidator::Invalid;
        // A number the gate had to bring into range is not yet a value.
        const TEditResult read = m_read(text);
        return read.Accepted() && read.Note.isEmpty() ? QValidator::Acceptable
                                                      : QValidator::Intermediate;
    }

    void fixup(QString &text) const override
    {
        if (const TEditResult read = m_read(text); read.Accepted())
            text = QString::number(read.Value.toInt());
    }

protected:
    int valueFromText(const QString &text) const override
    {
        const TEditResult read = m_read(text);
        return read.Accepted() ? read.Value.toInt() : this->value();
    }

private:
    TRead m_read;
};

// The narrow column at the left of the rows: an arrow on the current row.
class TIndicatorHeader : public QHeaderView
{
public:
    explicit TIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (!model() ||
            !model()->headerData(logicalIndex, Qt::Vertical, TLinesModel::CurrentRowRole).toBool())
            return;
        const int half = std::max(3, std::min(rect.width(), rect.height()) / 3);
        const QPoint centre = rect.center();
        const QPoint tip(centre.x() + half / 2 + 1, centre.y());
        const QPolygon arrow(
            {QPoint(tip.x() - half, tip.y() - half), tip, QPoint(tip.x() - half, tip.y() + half)});
        painter->save();
        // The style leaves an empty clip region behind once it has drawn the section.
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(arrow);
        painter->restore();
    }
};

// Ctrl+Tab and Ctrl+Shift+Tab: the keys that leave a widget that keeps Tab
// for itself. Backward for Ctrl+Shift+Tab.
std::optional<bool> FocusLeaveKey(const QKeyEvent *event)
{
    if (!event->modifiers().testFlag(Qt::ControlModifier))
        return std::nullopt;
    if (event->key() == Qt::Key_Backtab ||
        (event->key() == Qt::Key_Tab && event->modifiers().testFlag(Qt::ShiftModifier)))
        return true;
    if (event->key() == Qt::Key_Tab)
        return false;
    return std::nullopt;
}

// The grid: Enter moves like Tab and never reaches the window's default
// button; Ctrl+Tab leaves it, also from a cell editor, which keeps what was
// typed; Esc outside a cell editor is the window's to answer.
class TLinesGrid : public QTableView
{
public:
    using QTableView::QTableView;
    std::function<void()> OnEscape;

    // Stores what is typed in an open cell editor and closes it.
    void FinishEditing()
    {
        if (state() != EditingState)
            return;
        if (QWidget *editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    // A check box toggles on the row it was pressed on, even when the press
    // scrolls a partly shown row into view and another row then lies under
    // the release.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    void keyPressEvent(QKeyEvent *event) override
    {
        if (const std::optional<bool> back = FocusLeaveKey(event)) {
            FinishEditing();
            // Past the view's own override, which would move between cells.
            QWidget::focusNextPrevChild(!*back); // NOLINT(bugprone-parent-virtual-call)
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
            const bool back = event->modifiers().testFlag(Qt::ShiftModifier);
            QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, Qt::NoModifier);
            QTableView::keyPressEvent(&tab);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && state() != EditingState) {
            if (OnEscape)
                OnEscape();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    // Where the check box of a cell is drawn in the viewport now.
    QRect CheckBoxRect(const QModelIndex &index) const;

    bool m_boxPressed = false;
    QPersistentModelIndex m_pressedBox;
    QRect m_pressedBoxRect; // where its box was when it was pressed
};

} // namespace

// The cell editors of the grid's columns.
class TLinesDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QStringList ModeChoices;

    // Where the check box of a check-box cell is drawn, as the delegate
    // itself finds it when it toggles the box.
    QRect CheckBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, option.widget);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        const TLineField field = FieldOf(index);
        switch (field) {
        case TLineField::Type:
        case TLineField::Mode: {
            auto *box = new TChoiceBox(parent);
            box->addItems(field == TLineField::Type ? TLineRules::LineTypes() : ModeChoices);
            // A value picked from the list goes to the row at once, so that the
            // rules' writes show while the operator looks at the row.
            auto *self = const_cast<TLinesDelegate *>(this);
            connect(box, &QComboBox::activated, self, [self, box] {
                emit self->commitData(box);
                emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
            });
            connect(box, &TChoiceBox::Leave, self,
                    [self, box](QAbstractItemDelegate::EndEditHint hint, bool keep) {
                        if (keep)
                            emit self->commitData(box);
                        emit self->closeEditor(box, hint);
                    });
            return box;
        }
        case TLineField::Timeout: {
            const TLinesModel *model = ModelOf(index);
            const int row = index.row();
            auto *spin = new TTimeoutSpin(parent, [model, row](const QString &text) {
                return model->Rules().CheckEdit(row, TLineField::Timeout, TEditInput::Typed(text));
            });
            spin->setFrame(false);
            return spin;
        }
        default:
            if (TLinesModel::IsCheckBox(field))
                return nullptr;
            auto *edit = new QLineEdit(parent);
            edit->setFrame(false);
            const TLinesModel *model = ModelOf(index);
            const int row = index.row();
            TTextFieldValidator::Install(edit, [model, row, field](const QString &text) {
                return model->Rules().CheckEdit(row, field, TEditInput::Typed(text));
            });
            return edit;
        }
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *box = qobject_cast<TChoiceBox *>(editor))
            box->SetValue(text);
        else if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(text.toInt());
        else if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // A row's mode that the model does not offer stays until another is picked.
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentText());
        } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            spin->interpretText();
            model->setData(index, spin->value());
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            model->setData(index, edit->text(), TLinesModel::TypedTextRole);
        }
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The open list of a drop-down takes the focus from it: the edit goes on.
        if (event->type() == QEvent::FocusOut)
            if (const auto *box = qobject_cast<TChoiceBox *>(object);
                box && box->view()->isVisible())
                return false;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Left to the editor, which passes it up to the grid.
            if (FocusLeaveKey(key))
                return false;
            if (key->key() == Qt::Key_Enter || key->key() == Qt::Key_Return) {
                const bool back = key->modifiers().testFlag(Qt::ShiftModifier);
                QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                              Qt::NoModifier);
                return QStyledItemDelegate::eventFilter(object, &tab);
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static const TLinesModel *ModelOf(const QModelIndex &index)
    {
        return static_cast<const TLinesModel *>(index.model());
    }

    static TLineField FieldOf(const QModelIndex &index)
    {
        return ModelOf(index)->FieldOf(index.column());
    }
};

QRect TLinesGrid::CheckBoxRect(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<const TLinesDelegate *>(itemDelegate())->CheckBoxRect(option, index);
}

void TLinesGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_boxPressed = event->button() == Qt::LeftButton && index.isValid() &&
                   index.flags().testFlag(Qt::ItemIsUserCheckable);
    if (!m_boxPressed) {
        QTableView::mousePressEvent(event);
        return;
    }
    m_pressedBox = index;
    m_pressedBoxRect = CheckBoxRect(index);
    // Made current as a click on any other cell is; this may scroll.
    if (index != currentIndex())
        setCurrentIndex(index);
    event->accept();
}

void TLinesGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_boxPressed) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    m_boxPressed = false;
    const QPersistentModelIndex box = std::exchange(m_pressedBox, QPersistentModelIndex());
    if (event->button() == Qt::LeftButton && box.isValid() &&
        m_pressedBoxRect.contains(event->position().toPoint())) {
        const bool ticked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model()->setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    event->accept();
}

void TLinesGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click on a box toggles it again.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.flags().testFlag(Qt::ItemIsUserCheckable))
        mousePressEvent(event);
    else
        QTableView::mouseDoubleClickEvent(event);
}

TFrmLineSettings::TFrmLineSettings(TLineTable &table, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_table(table),
      m_rules(table)
{
    setObjectName(QStringLiteral("FrmLineSettings"));
    setWindowTitle(QStringLiteral("Line Settings"));
    setFont(WindowFont());
    setMinimumSize(DesignWidth / 2, GridTop + GridBottomMargin + 60);
    resize(DesignWidth, DesignHeight);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(140, 8, 281, 37);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    Memo1->setPlainText(TLineRules::IntroText());
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    Memo1->setPalette(memoPalette);

    auto *grid = new TLinesGrid(this);
    GrdLineSettings = grid;
    grid->setObjectName(QStringLiteral("GrdLineSettings"));
    grid->OnEscape = [this] { GrdLineSettingsEscape(); };
    m_model = new TLinesModel(m_table, m_rules, this);
    grid->setVerticalHeader(new TIndicatorHeader(grid));
    grid->setModel(m_model);
    m_delegate = new TLinesDelegate(grid);
    grid->setItemDelegate(m_delegate);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setTabKeyNavigation(true);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setAlternatingRowColors(true);
    QPalette gridPalette = grid->palette();
    gridPalette.setColor(QPalette::AlternateBase, PaleGreen);
    grid->setPalette(gridPalette);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    const QFontMetrics metrics(grid->font());
    const int rowHeight = metrics.height() + 4;
    QHeaderView *rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);
    rows->setFixedWidth(metrics.horizontalAdvance(u'0') * 2);
    QHeaderView *titles = grid->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    titles->setFixedHeight(2 * metrics.lineSpacing() + 6);
    // Widths in characters of the digit 0, widened where a font would cut a title.
    const int zero = metrics.horizontalAdvance(u'0');
    const int titleMargins =
        2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles) + 2;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        int titleWidth = 0;
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        for (const QString &line : title.split(u'\n'))
            titleWidth = std::max(titleWidth, metrics.horizontalAdvance(line) + titleMargins);
        grid->setColumnWidth(
            column, std::max(ColumnChars(m_model->FieldOf(column)) * zero + 4, titleWidth));
    }

    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != m_table.RecNo())
                    m_table.MoveTo(current.row());
            });
    connect(&m_table, &TLineTable::CurrentRowChanged, this, &TFrmLineSettings::FollowCursor);

    Button1 = new QPushButton(QStringLiteral("&Renumber Lines"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->resize(99, 25);
    BtnClose = new QPushButton(QStringLiteral("&Ok"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->resize(75, 25);
    BtnClose->setDefault(true);
    BtnHelp = new QPushButton(QStringLiteral("&Help"), this);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnHelp->resize(75, 25);
    connect(Button1, &QPushButton::clicked, this, &TFrmLineSettings::Button1Click);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmLineSettings::BtnCloseClick);
    connect(BtnHelp, &QPushButton::clicked, this, &TFrmLineSettings::BtnHelpClick);

    setTabOrder(GrdLineSettings, BtnClose);
    setTabOrder(BtnClose, Memo1);
    setTabOrder(Memo1, BtnHelp);
    setTabOrder(BtnHelp, Button1);
}

TFrmLineSettings::~TFrmLineSettings() = default;

void TFrmLineSettings::SetSettings(const TLoggerSettings *settings)
{
    m_settings = settings;
    m_rules.SetLogger([settings] { return settings; });
}

QStringList TFrmLineSettings::ModeChoices() const
{
    return m_delegate->ModeChoices;
}

TFrmHelp *TFrmLineSettings::HelpWindow()
{
    if (FrmHelp)
        return FrmHelp;
    if (!m_ownHelp)
        m_ownHelp = new TFrmHelp(this);
    return m_ownHelp;
}

TFrmRenumber *TFrmLineSettings::RenumberDialog()
{
    if (FrmRenumber)
        return FrmRenumber;
    if (!m_ownRenumber)
        m_ownRenumber = new TFrmRenumber(this);
    return m_ownRenumber;
}

void TFrmLineSettings::FormShow()
{
    qint32 model = 0;
    qint32 isdnPri = 0;
    if (m_settings) {
        m_rules.Arm(*m_settings);
        model = m_settings->LoggerModel;
        isdnPri = m_settings->IsdnPri;
    } else {
        m_rules.SupportsComplexMode = false;
        m_rules.RulesActive = true;
    }
    m_delegate->ModeChoices = TLineRules::ModeChoices(model);
    for (int column = 0; column < m_model->columnCount(); ++column)
        GrdLineSettings->setColumnHidden(
            column, !TLineRules::ColumnVisible(m_model->FieldOf(column), model, isdnPri));
    FollowCursor(m_table.RecNo());
    GrdLineSettings->setFocus();
}

void TFrmLineSettings::FormCloseQuery()
{
    // A cell still being typed into is the operator's last edit, made while the rules are armed.
    static_cast<TLinesGrid *>(GrdLineSettings)->FinishEditing();
    m_rules.Disarm();
    CloseHelp();
}

void TFrmLineSettings::BtnCloseClick()
{
    close();
}

void TFrmLineSettings::Button1Click()
{
    TFrmRenumber *dialog = RenumberDialog();
    dialog->UseTextRules(m_table);
    dialog->EdtPrefix->setText(QString::fromUtf16(RenumberDefaultPrefix));
    dialog->EdtNumber->setText(QString::fromUtf16(RenumberDefaultNumber));
    if (dialog->exec() != QDialog::Accepted)
        return;
    RenumberLines(m_table, dialog->EdtPrefix->text(), dialog->EdtNumber->text(),
                  dialog->EdtSuffix->text());
}

void TFrmLineSettings::BtnHelpClick()
{
    TFrmHelp *help = HelpWindow();
    const QRect frame = frameGeometry();
    help->move(frame.left() + frame.width() + 5, frame.top());
    // The help is a window of its own beside this modal one; tied to it, it
    // stays usable while this window is open.
    help->winId();
    if (QWindow *own = windowHandle(); own && help->windowHandle()->transientParent() != own)
        help->windowHandle()->setTransientParent(own);
    help->show();
    help->raise();
    help->activateWindow();
}

void TFrmLineSettings::GrdLineSettingsEscape()
{
    if (m_table.State() == TLineTable::TState::Browse)
        return;
    // A lost edit costs more than one more key press: No is the default.
    if (!m_table.Modified() ||
        ShowMessageDialog(this, QStringLiteral("Discard changes to this record?"),
                          TDialogType::Confirmation, TButton::Yes | TButton::No,
                          TButton::No) == TButton::Yes)
        m_table.Cancel();
}

void TFrmLineSettings::SetOuterHeight(int height)
{
    m_outerHeight = height;
    Place();
}

void TFrmLineSettings::Place()
{
    const QMargins frame = FrameMarginsOf(this);
    m_placedFrame = frame;
    if (m_outerHeight > 0)
        resize(width(), std::max(minimumHeight(), m_outerHeight - frame.top() - frame.bottom()));
    CentreOverOwner(this);
}

bool TFrmLineSettings::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // Until the window is on screen its frame is the owner's guess; once the
    // window system has framed it, size and centre it again for the real one,
    // so that it opens in the same place every time.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::UpdateRequest:
    case QEvent::WindowActivate:
        if (const QWindow *handle = windowHandle(); handle && isVisible()) {
            const QMargins frame = handle->frameMargins();
            if (!frame.isNull() && frame != m_placedFrame)
                Place();
        }
        break;
    default:
        break;
    }
    return handled;
}

void TFrmLineSettings::showEvent(QShowEvent *event)
{
    RequestFrameWithoutBoxes(this);
    QDialog::showEvent(event);
    // A window brought back from the task bar is not a new opening.
    if (!event->spontaneous()) {
        Place();
        FormShow();
    }
}

void TFrmLineSettings::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // There is no minimise box, yet a window manager minimises this window
    // with the main window it blocks when the main window's own box is used
    // (or draws a box of its own): both would hide with no way back, so the
    // window comes back at once, and the main window with it.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                show();
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
}

void TFrmLineSettings::closeEvent(QCloseEvent *event)
{
    // There is no close box either: the window manager's close request (its
    // close button, Alt+F4) does nothing; Ok closes.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    done(QDialog::Accepted);
    event->accept();
}

void TFrmLineSettings::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    GrdLineSettings->setGeometry(GridLeft, GridTop, width() - GridLeft - GridRightMargin,
                                 height() - GridTop - GridBottomMargin);
    const int buttonsTop = height() - ButtonsBottomMargin;
    Button1->move(107, buttonsTop);
    BtnClose->move(255, buttonsTop);
    BtnHelp->move(380, buttonsTop);
}

void TFrmLineSettings::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab goes on from the buttons as Tab does, so that it comes back to the grid.
    if (const std::optional<bool> back = FocusLeaveKey(event)) {
        focusNextPrevChild(!*back);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmLineSettings::reject() {}

void TFrmLineSettings::done(int result)
{
    FormCloseQuery();
    QDialog::done(result);
}

void TFrmLineSettings::FollowCursor(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = GrdLineSettings->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    int column = current.isValid() ? current.column() : 0;
    while (column < m_model->columnCount() - 1 && GrdLineSettings->isColumnHidden(column))
        ++column;
    GrdLineSettings->setCurrentIndex(m_model->index(row, column));
}

void TFrmLineSettings::CloseHelp()
{
    if (FrmHelp)
        FrmHelp->close();
    if (m_ownHelp)
        m_ownHelp->close();
}
