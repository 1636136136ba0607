/*
 * Drives the line settings window through real key presses, mouse clicks and model calls. The
 * tests check the table behind its grid, the window's layout and tab order, the renumber dialog
 * and the help window. Each test builds a shown window with TShownWindow over rows from the
 * fixture and acts on the grid or an open editor. It then compares rows read back with DescribeRow
 * against ExpectedRow. Modal windows are handled by WhenModal, which queues its handler before the
 * call that opens the window. init clears TLineRules::TypeChangeRunning before every test, so no
 * test inherits the flag from another.
 */
#include "dialogs/messagedialog.h"
#include "dialogs/windowfont.h"
#include "lines/choicebox.h"
#include "lines/fmhelp.h"
#include "lines/fmlines.h"
#include "lines/fmrenumber.h"
#include "lines/linesmodel.h"
#include "lines/renumber.h"
#include "lines/textfieldvalidator.h"
#include "linetablefixture.h"
#include "settings/loggersettings.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Logger settings without a logger.ini behind them.
std::unique_ptr<TLoggerSettings> MakeSettings(qint32 model, bool complex, qint32 isdnPri = 0)
{
    // Static, so the table handed to each settings object made here lives for the whole run and is
    // shared by all of them.
    static TLineTable scratch;
    auto settings = std::make_unique<TLoggerSettings>(
        scratch, QStringLiteral("/nonexistent/logger-wizard-test/logger.ini"));
    // Only these three fields are set. formShowPerModel shows the window's choices and columns
    // following the model number and the PRI flag.
    settings->LoggerModel = model;
    settings->SupportsComplexMode = complex;
    settings->IsdnPri = isdnPri;
    return settings;
}

// Runs `act` on the modal window the next event loop shows.
void WhenModal(std::function<void(QWidget *)> act)
{
    // A zero-delay timer fires only once an event loop runs, which happens inside the exec or
    // click that opens the modal window. WhenModal must therefore be called before that call. The
    // handler is moved into the lambda so it outlives this function.
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        // QVERIFY returns from the lambda on failure, so act is never run with a null window.
        QVERIFY(modal);
        act(modal);
        // A failed check inside `act` must not leave the test waiting on the window.
        if (modal->isVisible())
            modal->close();
    });
}

// A window of the grid over `rows` typical rows, shown.
struct TShownWindow
{
    // Members are destroyed in reverse order: Form goes first, then Settings, then Table. The form
    // is therefore gone before what it was given.
    TLineTable Table;
    std::unique_ptr<TLoggerSettings> Settings;
    std::unique_ptr<TFrmLineSettings> Form;

    explicit TShownWindow(int rows = 4, qint32 model = 6, bool complex = true, qint32 isdnPri = 0,
                          const QString &overrides = QString())
    {
        // The rows exist before the form is built, so the grid's model starts with all of them.
        FillTable(Table, rows, overrides);
        Settings = MakeSettings(model, complex, isdnPri);
        Form = std::make_unique<TFrmLineSettings>(Table);
        // The settings are set before show. formShowPerModel shows that each showing reads them
        // afresh.
        Form->SetSettings(Settings.get());
        Form->show();
        Form->activateWindow();
        // Keyboard tests send keys to the focused widget, so the window must be active first. A
        // failed wait is recorded as a failure and ends the constructor early.
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    }

    QTableView *Grid() const { return Form->GrdLineSettings; }
    QModelIndex Cell(int row, TLineField field) const
    {
        // The column comes from ColumnOf, not from the field's number, so a test stays right
        // whichever column a field sits in.
        return Form->Model()->index(row, Form->Model()->ColumnOf(field));
    }
    // Focuses the grid on a cell without opening an editor.
    void Select(int row, TLineField field) const
    {
        // Focus comes first, so keys sent to the grid afterwards reach the current cell.
        Grid()->setFocus();
        Grid()->setCurrentIndex(Cell(row, field));
    }
};

// Types text that has no key of its own on a test keyboard.
void TypeText(QWidget *widget, const QString &text)
{
    // The event carries the text with Key_unknown, so the receiver gets the character itself as
    // typed input, whatever the keyboard layout. Only a press is sent, synchronously.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// Opens the drop-down editor of a cell and moves its choice with the arrow
// keys, which picks the value as a click in the open list does.
QComboBox *OpenDropDown(const TShownWindow &w, int row, TLineField field)
{
    // The cell is made current before edit, so the editor opens on it. indexWidget returns the
    // editor placed on the cell; the cast gives null if that editor is no combo box, which every
    // caller checks.
    w.Select(row, field);
    w.Grid()->edit(w.Cell(row, field));
    return qobject_cast<QComboBox *>(w.Grid()->indexWidget(w.Cell(row, field)));
}

QStringList ShownTitles(const TFrmLineSettings &form)
{
    QStringList titles;
    // Only columns the grid shows are counted, so a column hidden for a model drops out of the
    // titles.
    for (int column = 0; column < form.Model()->columnCount(); ++column)
        if (!form.GrdLineSettings->isColumnHidden(column))
            titles.append(form.Model()->headerData(column, Qt::Horizontal).toString());
    return titles;
}

// The next widget Tab reaches from `from`, skipping its own parts.
QWidget *NextByTab(QWidget *from)
{
    // The loop stops on coming back to from, so a chain with no other tab stop returns from itself
    // instead of looping forever. Children of from, such as the grid's viewport and scroll bars,
    // are passed over.
    QWidget *next = from->nextInFocusChain();
    while (next != from && (from->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) ||
                            !next->isVisible()))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TstFmLines : public QObject
{
    Q_OBJECT

private slots:
    void init() { TLineRules::TypeChangeRunning = false; }

    void layoutAndColumns();
    void formShowPerModel_data();
    void formShowPerModel();
    void clickCheckBoxAppliesRules();
    void clickOnPartlyShownRowTogglesThatRow();
    void outerHeightShowsEveryRow();
    void minimiseIgnored();
    void modeNotOfferedIsShown();
    void modelEditOnAnotherRow_data();
    void modelEditOnAnotherRow();
    void pickModeInDropDown();
    void pickTypeRadio();
    void typedLetterKeptOnLeaving_data();
    void typedLetterKeptOnLeaving();
    void timeoutTypedAboveRangeIsClamped();
    void enterMovesLikeTabAndKeepsWindowOpen();
    void ctrlTabLeavesTheGrid();
    void textEditorsRefuseWhatTheFileCannotHold();
    void cursorFollowsBothWays();
    void loadIsOneReset_data();
    void loadIsOneReset();
    void programWalkMovesGridAtItsEnd_data();
    void programWalkMovesGridAtItsEnd();
    void escapeQuestion_data();
    void escapeQuestion();
    void escapeOnUnchangedRowAsksNothing();
    void closeDisarmsRules();
    void renumber_data();
    void renumber();
    void renumberSuffixRemembered();
    void renumberKeysCloseNothing();
    void renumberEmptyTable();
    void renumberFocusInPrefix();
    void helpBesideWindow();
    void helpUsableWhileModal_data();
    void helpUsableWhileModal();
    void centredOverOwnerAtEveryOpening();
    void helpText();
    void helpTextFitsItsWindow();
};

void TstFmLines::layoutAndColumns()
{
    TShownWindow w(24);
    TFrmLineSettings &form = *w.Form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Line Settings"));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    // The window type for which Openbox draws no minimise or maximise box.
    QVERIFY(form.testAttribute(Qt::WA_X11NetWmWindowTypeToolBar));
    // Exact pixel sizes: the form is 561 by 522. The grid starts at y 51, below Memo1, which ends
    // at 8 + 37 = 45.
    QCOMPARE(form.size(), QSize(561, 522));
    QCOMPARE(form.GrdLineSettings->geometry(), QRect(7, 51, 546, 432));
    QCOMPARE(form.BtnClose->geometry(), QRect(255, 489, 75, 25));
    QVERIFY(form.BtnClose->isDefault());

    // The caller's height changes the grid and moves the buttons, nothing else.
    form.resize(561, 700);
    // Only the height grew, by 700 - 522 = 178. The grid goes from 432 to 610 pixels high, and the
    // buttons move from y 489 to 667. Widths and Memo1 stay as they were.
    QCOMPARE(form.GrdLineSettings->geometry(), QRect(7, 51, 546, 610));
    QCOMPARE(form.Button1->geometry(), QRect(107, 667, 99, 25));
    QCOMPARE(form.BtnHelp->geometry(), QRect(380, 667, 75, 25));
    QCOMPARE(form.Memo1->geometry(), QRect(140, 8, 281, 37));

    // The name column's width is measured in the digit width of the grid's font: room for 29 zeros
    // plus 4 pixels. The check therefore holds at any font size.
    const int zero = QFontMetrics(form.GrdLineSettings->font()).horizontalAdvance(u'0');
    QCOMPARE(form.GrdLineSettings->columnWidth(w.Cell(0, TLineField::LineName).column()),
             29 * zero + 4);
    // The header text of model column 5 holds a newline, so the title shows on two lines.
    QCOMPARE(form.Model()->headerData(5, Qt::Horizontal).toString(),
             QStringLiteral("Enable\nAnalysis"));
    // Every other row is drawn in this green, taken from the palette's AlternateBase.
    QCOMPARE(form.GrdLineSettings->palette().color(QPalette::AlternateBase), QColor(192, 220, 192));
    QVERIFY(form.GrdLineSettings->alternatingRowColors());

    // Tab order: grid, Ok, memo, Help, Renumber Lines.
    QCOMPARE(NextByTab(form.GrdLineSettings), form.BtnClose);
    QCOMPARE(NextByTab(form.BtnClose), form.Memo1);
    QCOMPARE(NextByTab(form.Memo1), form.BtnHelp);
    QCOMPARE(NextByTab(form.BtnHelp), form.Button1);
}

void TstFmLines::formShowPerModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("isdnPri");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("columns");

    // Model 9 offers External on top of model 6's modes; models 10 and 12 offer only VOX and
    // Disable. Model 12 shows 6 columns, and 5 with PRI, where the analysis column goes too.
    QTest::newRow("6") << 6 << 0 << QStringList{"VOX", "Disable", "LoopStart", "Complex"} << 8;
    QTest::newRow("9") << 9 << 0
                       << QStringList{"VOX", "Disable", "LoopStart", "Complex", "External"} << 8;
    QTest::newRow("10") << 10 << 0 << QStringList{"VOX", "Disable"} << 8;
    QTest::newRow("12 standard") << 12 << 0 << QStringList{"VOX", "Disable"} << 6;
    QTest::newRow("12 PRI") << 12 << 1 << QStringList{"VOX", "Disable"} << 5;
}

void TstFmLines::formShowPerModel()
{
    QFETCH(int, model);
    QFETCH(int, isdnPri);
    QFETCH(QStringList, choices);
    QFETCH(int, columns);

    // A window last opened for another model: every opening starts afresh.
    TShownWindow w(3, 9, true, 1);
    // The first showing is model 9 with Complex and PRI. Ok closes it before the row's settings
    // are given, so choices or hidden columns left over from it would fail the checks below.
    w.Form->BtnClose->click();
    QVERIFY(!w.Form->isVisible());
    // complex is false here, yet model 6 still offers Complex, so the choices follow the model
    // number and not SupportsComplexMode.
    const auto settings = MakeSettings(model, false, isdnPri);
    w.Form->SetSettings(settings.get());
    // Two openings with the same settings must give the same choices and the same columns.
    for (int opening = 0; opening < 2; ++opening) {
        w.Form->show();
        QCOMPARE(w.Form->ModeChoices(), choices);
        QCOMPARE(ShownTitles(*w.Form).size(), columns);
        w.Select(0, TLineField::Mode);
        w.Grid()->edit(w.Cell(0, TLineField::Mode));
        // The editor's own items are compared too, so the list a user drops down matches
        // ModeChoices.
        auto *box = qobject_cast<QComboBox *>(w.Grid()->indexWidget(w.Cell(0, TLineField::Mode)));
        QVERIFY(box);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        QCOMPARE(items, choices);
        w.Form->BtnClose->click();
    }
    // On model 12 the Line Type column is always hidden. The analysis column is hidden only with
    // PRI.
    if (model == 12) {
        QVERIFY(!ShownTitles(*w.Form).contains(QStringLiteral("Line Type")));
        QCOMPARE(ShownTitles(*w.Form).contains(QStringLiteral("Enable\nAnalysis")), isdnPri == 0);
    }
}

void TstFmLines::clickCheckBoxAppliesRules()
{
    // Model 6 without Complex support, with every row in LoopStart.
    TShownWindow w(4, 6, false, 0, QStringLiteral("Mode=LoopStart"));
    QTableView *grid = w.Grid();
    const QModelIndex cell = w.Cell(2, TLineField::NotUsed);
    // The cell is scrolled into view first, so that its visual rectangle lies inside the viewport.
    grid->scrollTo(cell);

    // Builds the option the view paints the cell with, so subElementRect gives where the current
    // style draws the check box.
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    // The click lands on the check indicator itself, as a user's would.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());

    // The clicked row becomes the table's current record.
    QCOMPARE(w.Table.RecNo(), 2);
    // Ticking Not Used runs the rules on that row: Mode becomes Disable and Eca is cleared. Row 1
    // keeps its LoopStart.
    QCOMPARE(DescribeRow(w.Table, 2), ExpectedRow(QStringLiteral("Mode=LoopStart"),
                                                  QStringLiteral("Mode=Disable NotUsed=1 Eca=0")));
    QCOMPARE(w.Cell(2, TLineField::Mode).data().toString(), QStringLiteral("Disable"));
    QCOMPARE(w.Cell(2, TLineField::NotUsed).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(DescribeRow(w.Table, 1), ExpectedRow(QStringLiteral("Mode=LoopStart"), QString()));

    // Unticking, by the space bar, on a logger that cannot record Complex makes a VOX line.
    QCOMPARE(grid->currentIndex(), cell);
    // The click left the current cell on the box, so the space bar acts on that same cell.
    QTest::keyClick(grid, Qt::Key_Space);
    // Mode becomes VOX, not the row's earlier LoopStart. Eca stays cleared and NotUsed is 0 again.
    QCOMPARE(DescribeRow(w.Table, 2),
             ExpectedRow(QStringLiteral("Mode=LoopStart"), QStringLiteral("Mode=VOX Eca=0")));
}

// The last row shown is cut by the grid's edge: the press scrolls it into
// view, so another row lies under the release. The pressed row toggles.
void TstFmLines::clickOnPartlyShownRowTogglesThatRow()
{
    // Model 6 without Complex support, with enough rows to scroll.
    TShownWindow w(24, 6, false);
    QTableView *grid = w.Grid();
    const int rowHeight = grid->rowHeight(0);
    const int fullRows = 10;
    // The viewport holds ten rows and two pixels short of an eleventh.
    w.Form->resize(w.Form->width(), w.Form->height() - grid->viewport()->height() +
                                        fullRows * rowHeight + rowHeight - 2);
    // Row 10, counted from 0, lies under the viewport's last pixel, so that row is cut. With
    // 20-pixel rows, the resize aims the viewport at 10 * 20 + 20 - 2 = 218 pixels. The form's
    // height changes by the difference from the current viewport height.
    QCOMPARE(grid->rowAt(grid->viewport()->height() - 1), fullRows);
    const QModelIndex cell = w.Cell(fullRows, TLineField::NotUsed);
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    // The box's centre lies in the visible part, so the press lands on the cut row.
    QVERIFY(grid->viewport()->rect().contains(box.center()));

    // The press makes the row current and the grid scrolls it fully into view. By the release, a
    // different row lies under the same point.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(grid->verticalScrollBar()->value() > 0); // the press scrolled
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, box.center());

    // Only the pressed row toggles and has the rules run. The row now under the pointer, fullRows
    // + 1, stays typical.
    QCOMPARE(DescribeRow(w.Table, fullRows),
             ExpectedRow(QString(), QStringLiteral("Mode=Disable NotUsed=1 Eca=0")));
    QCOMPARE(DescribeRow(w.Table, fullRows + 1), ExpectedRow(QString(), QString()));
    // The cursor stays on the pressed row, not on the row under the release.
    QCOMPARE(w.Table.RecNo(), fullRows);

    // A release away from the pressed box toggles nothing.
    const QRect next = grid->visualRect(w.Cell(fullRows - 3, TLineField::NotUsed));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, next.center());
    // The release is three rows below the press, so press and release fall on different boxes.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {},
                        next.center() + QPoint(0, 3 * rowHeight));
    QCOMPARE(DescribeRow(w.Table, fullRows - 3), ExpectedRow(QString(), QString()));
}

void TstFmLines::outerHeightShowsEveryRow()
{
    QWidget main;
    // A main window with a known frame, over which the form must be centred.
    main.setGeometry(300, 200, 412, 224);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TLineTable table;
    FillTable(table, 24);
    // The form is owned by main, and exec shows it modally over it.
    TFrmLineSettings form(table, &main);
    // First 600, then a smaller 465, then 600 again, so a later call must grow the window back
    // after it shrank.
    for (const int height : {600, 465, 600}) {
        // Given before exec. The frame height, which takes in the window's decorations, must equal
        // it.
        form.SetOuterHeight(height);
        QRect frame;
        int hiddenRows = -1;
        // Read inside the modal loop, while the window is shown.
        WhenModal([&](QWidget *) {
            frame = form.frameGeometry();
            // A maximum of 0 means no row lies out of view, which a 600-pixel height must give for
            // 24 rows.
            hiddenRows = form.GrdLineSettings->verticalScrollBar()->maximum();
            form.BtnClose->click();
        });
        form.exec();
        QCOMPARE(frame.height(), height);
        // A distance of up to 2 pixels allows for rounding when odd sizes are halved.
        QVERIFY((frame.center() - main.frameGeometry().center()).manhattanLength() <= 2);
        if (height == 600)
            QCOMPARE(hiddenRows, 0);
    }
}

void TstFmLines::minimiseIgnored()
{
    TShownWindow w(3);
    // A minimised window would hide with the main window it blocks.
    w.Form->setWindowState(Qt::WindowMinimized);
    // QTRY_VERIFY polls until its timeout, giving the state change time to arrive and be undone.
    QTRY_VERIFY(w.Form->isVisible() && !w.Form->isMinimized());
    // The rules stay armed, so the minimise was not treated as a close.
    QVERIFY(w.Form->Rules().RulesActive);
    // Closing by program (Ok, or the test's own clean-up) still closes.
    w.Form->close();
    QVERIFY(!w.Form->isVisible());
}

// A T1 logger offers VOX and Disable only; a row holding Complex shows it in
// its editor and keeps it when the operator leaves without picking.
void TstFmLines::modeNotOfferedIsShown()
{
    const QString before = QStringLiteral("Mode=Complex Timeout=4");
    // Model 12 without PRI, with every row in Complex with Timeout 4.
    TShownWindow w(3, 12, false, 0, before);
    auto *box = dynamic_cast<TChoiceBox *>(OpenDropDown(w, 1, TLineField::Mode));
    QVERIFY(box);
    // ShownText is the text the box displays, here a value that is not among its items.
    QCOMPARE(box->ShownText(), QStringLiteral("Complex"));
    // Only VOX and Disable are items; Complex is shown without being one of them.
    QCOMPARE(box->count(), 2);
    // Tab leaves without a pick, so nothing is written and the row keeps its starting values.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(DescribeRow(w.Table, 1), ExpectedRow(before, QString()));
    QCOMPARE(w.Cell(1, TLineField::Mode).data().toString(), QStringLiteral("Complex"));
}

// An edit through the model (as a delegate or an accessibility client makes
// it) of a row other than the current one: that row becomes current, takes
// the value and has the rules run on it; no other row changes.
void TstFmLines::modelEditOnAnotherRow_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("changes");

    // Each row gives the field to edit, the role, the value, and the fields the rules are expected
    // to change along with it.
    QTest::newRow("tick Not Used") << "NotUsed" << int(Qt::CheckStateRole)
                                   << QVariant(int(Qt::Checked)) << "Mode=Disable NotUsed=1 Eca=0";
    QTest::newRow("pick Disable") << "Mode" << int(Qt::EditRole)
                                  << QVariant(QStringLiteral("Disable"))
                                  << "Mode=Disable NotUsed=1 Eca=0";
    // Picking Radio sets Timeout to 10 and clears Eca.
    QTest::newRow("pick Radio") << "Type" << int(Qt::EditRole) << QVariant(QStringLiteral("Radio"))
                                << "Type=Radio Timeout=10 Eca=0";
}

void TstFmLines::modelEditOnAnotherRow()
{
    QFETCH(QString, edit);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(QString, changes);

    TLineTable table;
    FillTable(table, 4);
    // Rules and model are built without a window and armed by hand. A shown form has RulesActive
    // set, as other tests check.
    TLineRules rules(table);
    rules.SupportsComplexMode = true;
    rules.RulesActive = true;
    TLinesModel model(table, rules);
    // The tester checks the model's signals and indexes on every change and reports any breach as
    // a QtTest failure.
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // FillTable left the cursor on row 0, so an edit of row 2 is an edit on another row.
    QCOMPARE(table.RecNo(), 0);

    const QModelIndex cell = model.index(2, model.ColumnOf(FieldNamed(edit)));
    // The edit must be accepted.
    QVERIFY(model.setData(cell, value, role));

    QCOMPARE(table.RecNo(), 2);
    QCOMPARE(DescribeRow(table, 2), ExpectedRow(QString(), changes));
    for (const int row : {0, 1, 3})
        QCOMPARE(DescribeRow(table, row), ExpectedRow(QString(), QString()));
    // The top-left index of every dataChanged signal is on row 2.
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant> &signal : changed)
        QCOMPARE(signal.at(0).toModelIndex().row(), 2);
    // CurrentRowRole on the vertical header marks the row the table's cursor is on.
    QVERIFY(model.headerData(2, Qt::Vertical, TLinesModel::CurrentRowRole).toBool());
}

void TstFmLines::pickModeInDropDown()
{
    // Model 9 with Complex support. Every row is a POTS line in LoopStart with Timeout 0.
    const QString before = QStringLiteral("Pots=1 Mode=LoopStart Timeout=0");
    TShownWindow w(4, 9, true, 0, before);
    QComboBox *box = OpenDropDown(w, 1, TLineField::Mode);
    QVERIFY(box);
    QCOMPARE(box->currentText(), QStringLiteral("LoopStart"));
    // In model 9's list, the item above LoopStart is Disable. Up picks it and writes it at once,
    // with no need to leave the cell.
    QTest::keyClick(box, Qt::Key_Up);

    // The pick runs the same rules as a tick: NotUsed is set and Eca cleared. Pots and Timeout
    // keep the values from before.
    QCOMPARE(DescribeRow(w.Table, 1),
             ExpectedRow(before, QStringLiteral("Mode=Disable NotUsed=1 Eca=0")));
    QCOMPARE(w.Cell(1, TLineField::NotUsed).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(DescribeRow(w.Table, 0), ExpectedRow(before, QString()));
}

void TstFmLines::pickTypeRadio()
{
    const QString before = QStringLiteral("Mode=Disable NotUsed=1 Pots=1");
    TShownWindow w(3, 6, true, 0, before);
    QComboBox *box = OpenDropDown(w, 0, TLineField::Type);
    QVERIFY(box);
    // Down from Phone picks Radio, the next item.
    QTest::keyClick(box, Qt::Key_Down);

    // The type change rewrites the row. The radio line records Complex with Timeout 10 and Trigger
    // -15, is no POTS line, and is in use again.
    QCOMPARE(DescribeRow(w.Table, 0),
             ExpectedRow(before, QStringLiteral("Type=Radio Eca=0 Mode=Complex Timeout=10 "
                                                "Trigger=-15 Pots=0 NotUsed=0")));
    // The grid's Timeout cell shows the rule's write as well as the table.
    QCOMPARE(w.Cell(0, TLineField::Timeout).data().toString(), QStringLiteral("10"));
}

// Typing a value's first letter opens the list on that value; leaving the
// cell by Tab or Enter keeps it and moves on, a click elsewhere keeps it in
// place. The rules run on the kept value either way.
void TstFmLines::typedLetterKeptOnLeaving_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("letter");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("next");

    const QString radio = QStringLiteral("Type=Radio Timeout=10 Eca=0");
    const QString disable = QStringLiteral("Mode=Disable NotUsed=1 Eca=0");
    // Six rows: each way of leaving, for Type and for Mode. next names the cell expected to be
    // current after leaving.
    for (const QString leave : {"Tab", "Enter", "click"}) {
        const bool click = leave == QStringLiteral("click");
        QTest::addRow("Type R %s", qPrintable(leave))
            << "Type" << int(Qt::Key_R) << leave << radio << (click ? "Type" : "Mode");
        QTest::addRow("Mode D %s", qPrintable(leave))
            << "Mode" << int(Qt::Key_D) << leave << disable << (click ? "Mode" : "Timeout");
    }
}

void TstFmLines::typedLetterKeptOnLeaving()
{
    QFETCH(QString, field);
    QFETCH(int, letter);
    QFETCH(QString, leave);
    QFETCH(QString, changes);
    QFETCH(QString, next);

    // Model 6 without Complex support.
    TShownWindow w(4, 6, false);
    const QModelIndex cell = w.Cell(1, FieldNamed(field));
    w.Select(1, FieldNamed(field));
    // The letter goes to the grid, which opens the cell's editor and drops down its list.
    QTest::keyClick(w.Grid(), Qt::Key(letter));
    auto *box = qobject_cast<TChoiceBox *>(w.Grid()->indexWidget(cell));
    QVERIFY(box);
    // The drop-down list lives in its own top-level window, which is where the click below is
    // sent.
    QWidget *list = box->view()->window();
    QTRY_VERIFY(list->isVisible());
    QTest::qWait(0); // the list takes the keyboard once it is shown
    // QKeySequence(letter).toString() gives the capital letter, "R" for Key_R, which the shown
    // value must start with.
    QVERIFY(box->ShownText().startsWith(QKeySequence(letter).toString()));
    // Nothing is written before the cell is left.
    QCOMPARE(DescribeRow(w.Table, 1), ExpectedRow(QString(), QString()));

    // Any message above debug level while leaving fails the test, so warnings Qt only prints are
    // caught too. The lambda captures nothing, so it converts to the handler pointer.
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type != QtDebugMsg)
                QFAIL(qPrintable(message));
        });
    if (leave == QStringLiteral("click")) {
        const QRect other = w.Grid()->visualRect(w.Cell(3, TLineField::LineName));
        const QPoint global = w.Grid()->viewport()->mapToGlobal(other.center());
        // The click is aimed at row 3's name cell but delivered to the open list's window, in that
        // window's coordinates.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->mapFromGlobal(global));
    } else {
        // Sent to whatever has focus, the list or the editor, as a real key press would be.
        QTest::keyClick(QApplication::focusWidget(),
                        leave == QStringLiteral("Tab") ? Qt::Key_Tab : Qt::Key_Return);
    }
    // Delivers posted events now, so any handling the leave deferred runs while the strict handler
    // is still installed.
    QCoreApplication::sendPostedEvents();
    // The earlier handler is back before the checks below, so a failing check reports as usual.
    qInstallMessageHandler(previous);

    QVERIFY(!list->isVisible());
    QCOMPARE(DescribeRow(w.Table, 1), ExpectedRow(QString(), changes));
    QCOMPARE(w.Grid()->currentIndex(), w.Cell(1, FieldNamed(next)));
    for (const int row : {0, 2, 3})
        QCOMPARE(DescribeRow(w.Table, row), ExpectedRow(QString(), QString()));
    // Leaving by Enter commits the cell without closing the window.
    QVERIFY(w.Form->isVisible());
}

void TstFmLines::timeoutTypedAboveRangeIsClamped()
{
    TShownWindow w(3);
    w.Select(1, TLineField::Timeout);
    // Key 1 opens the editor with "1" in it, and "50" makes it 150. The range ends at 99, so 99 is
    // stored.
    QTest::keyClick(w.Grid(), Qt::Key_1);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != w.Grid());
    QTest::keyClicks(editor, QStringLiteral("50"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(w.Table.Value(1, TLineField::Timeout).toInt(), 99);
    QVERIFY(w.Form->isVisible());
}

void TstFmLines::enterMovesLikeTabAndKeepsWindowOpen()
{
    TShownWindow w(3);
    w.Select(0, TLineField::LineName);
    // Enter on the grid moves to the next column, from Name to Type; Shift+Enter moves back.
    QTest::keyClick(w.Grid(), Qt::Key_Return);
    QCOMPARE(w.Grid()->currentIndex(), w.Cell(0, TLineField::Type));
    QTest::keyClick(w.Grid(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w.Grid()->currentIndex(), w.Cell(0, TLineField::LineName));

    // Typing a name and pressing Enter stores it and moves on.
    QTest::keyClick(w.Grid(), Qt::Key_N);
    // N opened the editor with "n" typed. The rest makes a name longer than the field can hold.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClicks(editor, QStringLiteral("ew name that is far longer than thirty-five"));
    // Key_Enter is the keypad key; other tests commit with Key_Return, so both keys commit.
    QTest::keyClick(editor, Qt::Key_Enter);
    // The stored name is cut to 35 characters: 3 + 1 + 4 + 1 + 4 + 1 + 2 + 1 + 3 + 1 + 6 + 1 + 4 +
    // 1 + 2.
    QCOMPARE(w.Table.Value(0, TLineField::LineName).toString(),
             QStringLiteral("new name that is far longer than th"));
    QCOMPARE(w.Grid()->currentIndex(), w.Cell(0, TLineField::Type));

    // Esc while typing restores the cell and keeps the window open.
    QTest::keyClick(w.Grid(), Qt::Key_X);
    // X started typing in Type's editor. Esc cancels it, and the cell keeps Phone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(w.Table.Value(0, TLineField::Type).toString(), QStringLiteral("Phone"));
    QVERIFY(w.Form->isVisible());
}

// Tab moves between cells; Ctrl+Tab leaves the grid for the buttons, also
// from a cell being typed into or an open drop-down list (what was typed or
// marked is kept), and Ctrl+Shift+Tab comes back to it.
void TstFmLines::ctrlTabLeavesTheGrid()
{
    TShownWindow w(3);
    w.Select(0, TLineField::LineName);
    // Plain Tab keeps focus in the grid and only moves the current cell.
    QTest::keyClick(w.Grid(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.Grid());
    // Ctrl+Tab goes to BtnClose, the next tab stop after the grid.
    QTest::keyClick(w.Grid(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.Form->BtnClose);
    QTest::keyClick(w.Form->BtnClose, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.Form->Memo1);
    QTest::keyClick(w.Form->Memo1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.Form->BtnClose);
    QTest::keyClick(w.Form->BtnClose, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.Grid());
    // Coming back lands on the cell that was current when the grid was left, which is Type after
    // the Tab above.
    QCOMPARE(w.Grid()->currentIndex(), w.Cell(0, TLineField::Type));

    // Backwards from the grid: the last button in the tab order.
    QTest::keyClick(w.Grid(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.Form->Button1);

    w.Select(1, TLineField::LineName);
    // Q opens the name editor with "q" in it. Ctrl+Tab from there commits that text.
    QTest::keyClick(w.Grid(), Qt::Key_Q);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.Form->BtnClose);
    QCOMPARE(w.Table.Value(1, TLineField::LineName).toString(), QStringLiteral("q"));
    QVERIFY(w.Form->isVisible());

    // From a drop-down whose list is open: the value marked in it stays.
    QComboBox *box = OpenDropDown(w, 2, TLineField::Type);
    QVERIFY(box);
    box->showPopup();
    // Down marks Radio in the open list, and Ctrl+Tab from the list view commits it.
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Tab, Qt::ControlModifier);
    // Polled, because the list closes and focus moves through events.
    QTRY_COMPARE(QApplication::focusWidget(), w.Form->BtnClose);
    QCOMPARE(w.Table.Value(2, TLineField::Type).toString(), QStringLiteral("Radio"));
}

// The name cell and the renumber boxes take no control character and, in a
// Windows-1252 file, no character outside the code page; each refusal says
// why. In a UTF-8 file the cut to the width keeps a character whole.
void TstFmLines::textEditorsRefuseWhatTheFileCannotHold()
{
    TShownWindow w(2);
    w.Select(0, TLineField::LineName);
    // A opens the name editor with "a" in it.
    QTest::keyClick(w.Grid(), Qt::Key_A);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The editor's validator is a TTextFieldValidator. Its Refused signal carries the reason as
    // text.
    const auto *validator = qobject_cast<const TTextFieldValidator *>(editor->validator());
    QVERIFY(validator);
    QSignalSpy refused(validator, &TTextFieldValidator::Refused);
    // The first character typed is refused. Its message names the character, its code point and
    // the Windows-1252 code page.
    TypeText(editor, QString::fromUtf8("\xC5\x81"));
    // The pasted text holds carriage returns, so it is refused whole: neither B nor C gets in.
    editor->insert(QStringLiteral("B\r[Zz]\rC")); // as a paste does
    // This character is taken, so there are two refusals in all.
    TypeText(editor, QString::fromUtf8("\xC3\xA9"));
    QCOMPARE(editor->text(), QString::fromUtf8("a\xC3\xA9"));
    QCOMPARE(refused.size(), 2);
    QVERIFY(refused[0][0].toString().contains(QString::fromUtf8("\"\xC5\x81\" (U+0141)")));
    QVERIFY(refused[0][0].toString().contains(QStringLiteral("Windows-1252")));
    QVERIFY(refused[1][0].toString().contains(QStringLiteral("U+000D")));
    QTest::keyClick(editor, Qt::Key_Enter);
    QCOMPARE(w.Table.Value(0, TLineField::LineName).toString(), QString::fromUtf8("a\xC3\xA9"));
    // A line break set through the model is refused too, and row 1 keeps its name.
    QVERIFY(!w.Form->Model()->setData(w.Cell(1, TLineField::LineName), QStringLiteral("x\ny")));
    QCOMPARE(w.Table.Value(1, TLineField::LineName).toString(), QStringLiteral("Channel 2"));

    // From here the table is UTF-8, so characters outside the code page are taken.
    w.Table.SetTextEncoding(Platform::TTextEncoding::Utf8);
    w.Select(1, TLineField::LineName);
    QTest::keyClick(w.Grid(), Qt::Key_N);
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    editor->insert(QString(33, u'n') + smile + QStringLiteral("zz"));
    QTest::keyClick(editor, Qt::Key_Enter);
    // N plus the 33 inserted give 34 n. The smile follows whole, although it takes two UTF-16
    // units, and zz is cut off.
    QCOMPARE(w.Table.Value(1, TLineField::LineName).toString(), QString(34, u'n') + smile);

    QString prefix;
    // The renumber dialog's prefix box keeps the same rules. At this point the table is UTF-8.
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFrmRenumber *>(modal);
        QVERIFY(dialog);
        // The cursor goes to the end, so the insert and the typing add to the offered Line prefix.
        dialog->EdtPrefix->end(false);
        // This insert starts with a control character and is refused whole; the typing after it is
        // taken.
        dialog->EdtPrefix->insert(QStringLiteral("\x1b[2J"));
        TypeText(dialog->EdtPrefix, QString::fromUtf8("\xCE\xA9-"));
        prefix = dialog->EdtPrefix->text();
        dialog->BtnCancel->click();
    });
    // Button1 opens the renumber dialog modally, and the queued handler runs inside it.
    w.Form->Button1->click();
    QCOMPARE(prefix, QString::fromUtf8("Line\xCE\xA9-"));
}

void TstFmLines::cursorFollowsBothWays()
{
    TShownWindow w(24);
    QCOMPARE(w.Grid()->currentIndex().row(), 0);
    // Moving the table's cursor moves the grid's current row, and setCurrentIndex below moves the
    // table's cursor.
    w.Table.MoveTo(17);
    QCOMPARE(w.Grid()->currentIndex().row(), 17);
    QVERIFY(w.Form->Model()->headerData(17, Qt::Vertical, TLinesModel::CurrentRowRole).toBool());
    w.Grid()->setCurrentIndex(w.Cell(4, TLineField::Mode));
    QCOMPARE(w.Table.RecNo(), 4);

    // A walk over the table (here the wizard's, setting off no rule) moves the grid.
    w.Table.First();
    while (!w.Table.Eof()) {
        w.Table.Edit();
        w.Table.SetBoolean(TLineField::NotUsed, true);
        w.Table.Post();
        w.Table.Next();
    }
    w.Table.First();
    QCOMPARE(w.Grid()->currentIndex().row(), 0);
    // Setting NotUsed on the table directly runs no rule: Mode stays VOX, yet the grid shows the
    // tick.
    QCOMPARE(w.Table.Value(3, TLineField::Mode).toString(), QStringLiteral("VOX"));
    QCOMPARE(w.Cell(3, TLineField::NotUsed).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

namespace {

// A logger.ini of `devices` 24-channel devices; every channel named, quota 300.
QByteArray LoggerIni(int devices)
{
    // Lines end in CRLF. For example, 2 devices give the 48 sections Line01 to Line48, each named
    // "Channel n". From Line100 on, the number has three digits.
    QByteArray ini = "[System]\r\nDevice=RKU9A\r\nDeviceCount=" + QByteArray::number(devices) +
                     "\r\n\r\n[storage paths]\r\nLocalPath=C:\\Audio\r\n";
    for (int channel = 1; channel <= devices * 24; ++channel)
        ini += QStringLiteral("[Line%1]\r\nChannelName=Channel %2\r\nMaxMegabytes=300\r\n")
                   .arg(channel, 2, 10, QLatin1Char('0'))
                   .arg(channel)
                   .toLatin1();
    return ini;
}

} // namespace

void TstFmLines::loadIsOneReset_data()
{
    QTest::addColumn<int>("devicesBefore"); // 0: the table is empty before
    QTest::addColumn<int>("devicesAfter");
    // From empty, the same size again, 2400 rows shrinking to 24, and 24 growing to 2400.
    QTest::newRow("first load") << 0 << 100;
    QTest::newRow("reload") << 100 << 100;
    QTest::newRow("reload of fewer") << 100 << 1;
    QTest::newRow("reload of more") << 1 << 100;
}

// Loading fills the grid's model with one reset, however many rows, whether
// the window is shown or hidden, and the grid comes back to the first row.
void TstFmLines::loadIsOneReset()
{
    QFETCH(int, devicesBefore);
    QFETCH(int, devicesAfter);
    // A scratch location for the ini file, checked before use.
    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid());
    // No rows from the fixture; the ini supplies them.
    TShownWindow w(0);
    TLinesModel &model = *w.Form->Model();
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Building the settings loads this ini into the table, as the row count below checks. The
    // empty case still writes one device and then empties the table.
    QVERIFY(prefix.PutIni(LoggerIni(std::max(devicesBefore, 1))));
    TLoggerSettings settings(w.Table, prefix.IniPath());
    if (devicesBefore == 0)
        w.Table.Empty();
    else {
        // Row 17 is edited and the cursor is left there. The reload must bring back its name and
        // move the cursor to row 0.
        w.Table.MoveTo(17);
        w.Table.Edit();
        w.Table.SetString(TLineField::LineName, QStringLiteral("Edited"));
        w.Table.Post();
    }
    QCOMPARE(model.rowCount(), devicesBefore * 24);

    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(prefix.PutIni(LoggerIni(devicesAfter)));
    settings.LoadSettings();

    // One reset pair, and no inserts or data changes, whatever the row counts are.
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
    const int rows = devicesAfter * 24;
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.index(rows - 1, model.ColumnOf(TLineField::LineName)).data().toString(),
             QStringLiteral("Channel %1").arg(rows));
    // Row 17 shows the ini's name again, not the edit.
    QCOMPARE(model.index(17, model.ColumnOf(TLineField::LineName)).data().toString(),
             QStringLiteral("Channel 18"));
    QCOMPARE(w.Table.RecNo(), 0);
    QCOMPARE(w.Grid()->currentIndex().row(), 0);
    QVERIFY(model.headerData(0, Qt::Vertical, TLinesModel::CurrentRowRole).toBool());
}

void TstFmLines::programWalkMovesGridAtItsEnd_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<int>("endRow");
    QTest::addColumn<QString>("lastName");
    // 100 devices give 2400 rows. A whole walk ends on the last row, 2399, and the nested case
    // goes back to the first row.
    QTest::newRow("renumber") << QStringLiteral("renumber") << 2399 << QStringLiteral("Ch2400");
    QTest::newRow("budget") << QStringLiteral("budget") << 2399 << QStringLiteral("Channel 2400");
    QTest::newRow("save") << QStringLiteral("save") << 2399 << QStringLiteral("Channel 2400");
    QTest::newRow("nested walk back to the first row")
        << QStringLiteral("nested") << 0 << QStringLiteral("Nested");
}

// A walk of the table by the program leaves the grid's current cell alone
// until it ends; then the grid moves once, to the table's row, and the
// changed rows are announced once.
void TstFmLines::programWalkMovesGridAtItsEnd()
{
    QFETCH(QString, walk);
    QFETCH(int, endRow);
    QFETCH(QString, lastName);
    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid() && prefix.PutIni(LoggerIni(100)));
    TShownWindow w(0);
    TLoggerSettings settings(w.Table, prefix.IniPath());
    // A disk too small for the quotas, so that the budget scales every line.
    Platform::SetVolumeMeasurer([](const QString &) { return MegabyteVolume(100000, 1000); });
    // The guard clears the measurer when the test ends, even after a failed check.
    const auto restore = qScopeGuard([] { Platform::SetVolumeMeasurer({}); });
    TLinesModel &model = *w.Form->Model();
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The grid starts on row 5, so any move during the walk, or a missing move at its end, would
    // show.
    w.Select(5, TLineField::LineName);
    QCOMPARE(w.Table.RecNo(), 5);

    QList<int> moves;
    // Records every change of the current cell, and fails if one happens while Walking is true.
    connect(w.Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [&](const QModelIndex &current) {
                QVERIFY2(!w.Table.Walking(), "the grid moved during the walk");
                moves << current.row();
            });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    if (walk == u"renumber")
        RenumberLines(w.Table, QStringLiteral("Ch"), QStringLiteral("1"), QString());
    else if (walk == u"budget")
        settings.BudgetMaxMegabytes();
    else if (walk == u"save")
        QVERIFY(settings.SaveSettings().Complete());
    else {
        // The outer TWalk keeps the table walking across the renumber and the loop. The grid may
        // move only when it is destroyed, at the end of this block.
        const TLineTable::TWalk outer(w.Table);
        RenumberLines(w.Table, QStringLiteral("Ch"), QStringLiteral("1"), QString());
        QVERIFY(moves.isEmpty());
        for (w.Table.First(); !w.Table.Eof(); w.Table.Next()) {
            w.Table.Edit();
            w.Table.SetString(TLineField::LineName, QStringLiteral("Nested"));
            w.Table.Post();
        }
        w.Table.First();
    }

    // The grid follows to the table's final row exactly once and keeps the Name column.
    QCOMPARE(w.Table.RecNo(), endRow);
    QCOMPARE(moves, QList<int>{endRow});
    QCOMPARE(w.Grid()->currentIndex().row(), endRow);
    QCOMPARE(w.Grid()->currentIndex().column(), model.ColumnOf(TLineField::LineName));
    QVERIFY(model.headerData(endRow, Qt::Vertical, TLinesModel::CurrentRowRole).toBool());
    // Row 5 is no longer marked as current.
    QVERIFY(!model.headerData(5, Qt::Vertical, TLinesModel::CurrentRowRole).toBool());
    QCOMPARE(model.index(2399, model.ColumnOf(TLineField::LineName)).data().toString(), lastName);
    // A save changes no row; the others announce theirs at once.
    QCOMPARE(changed.count(), walk == u"save" ? 0 : 1);
    // The one announcement spans every row, from 0 to 2399.
    if (!changed.isEmpty()) {
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2399);
    }
}

void TstFmLines::escapeQuestion_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("Yes restores the row, rule writes too") << true;
    QTest::newRow("No keeps it") << false;
}

void TstFmLines::escapeQuestion()
{
    QFETCH(bool, discard);
    TShownWindow w(3);
    w.Select(1, TLineField::Mode);
    // Ticked through the model, so the rules run and the row is left unposted.
    w.Form->Model()->setData(w.Cell(1, TLineField::NotUsed), Qt::Checked, Qt::CheckStateRole);
    const QString edited = ExpectedRow({}, QStringLiteral("NotUsed=1 Mode=Disable Eca=0"));
    QCOMPARE(DescribeRow(w.Table, 1), edited);

    QString question;
    TButton defaultChoice = TButton::None;
    // Collects the question and the default button, checks that only Yes and No are offered, then
    // answers.
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TMessageDialog *>(modal);
        QVERIFY(dialog);
        for (QLabel *label : dialog->findChildren<QLabel *>())
            question += label->text();
        for (TButton b : {TButton::Yes, TButton::No})
            if (dialog->ButtonFor(b) && dialog->ButtonFor(b)->isDefault())
                defaultChoice = b;
        QVERIFY(!dialog->ButtonFor(TButton::Ok) && !dialog->ButtonFor(TButton::Cancel));
        dialog->ButtonFor(discard ? TButton::Yes : TButton::No)->click();
    });
    // Esc on the grid, with an unposted changed row, asks before discarding.
    QTest::keyClick(w.Grid(), Qt::Key_Escape);

    QVERIFY(question.contains(QStringLiteral("Discard changes to this record?")));
    // No is the default button.
    QCOMPARE(defaultChoice, TButton::No);
    QVERIFY(w.Form->isVisible());
    // Yes restores every field, including those the rules wrote, and posts nothing. No leaves the
    // row as edited and still in edit state.
    QCOMPARE(DescribeRow(w.Table, 1), discard ? ExpectedRow({}, {}) : edited);
    QCOMPARE(w.Cell(1, TLineField::NotUsed).data(Qt::CheckStateRole).toInt(),
             int(discard ? Qt::Unchecked : Qt::Checked));
    QCOMPARE(w.Table.State() == TLineTable::TState::Browse, discard);
}

void TstFmLines::escapeOnUnchangedRowAsksNothing()
{
    TShownWindow w(3);
    w.Select(1, TLineField::Mode);
    // Edit state with nothing changed.
    w.Table.Edit();
    bool asked = false;
    // A plain timer instead of WhenModal: no window is expected, so the timer only records whether
    // one appeared and closes it.
    QTimer::singleShot(0, qApp, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    QTest::keyClick(w.Grid(), Qt::Key_Escape);
    QVERIFY(!asked);
    // Esc ends the empty edit without a question and returns to Browse.
    QCOMPARE(w.Table.State(), TLineTable::TState::Browse);
    QVERIFY(w.Form->isVisible());
}

void TstFmLines::closeDisarmsRules()
{
    TShownWindow w(3);
    QVERIFY(w.Form->Rules().RulesActive);
    // Esc on the form itself does not close it.
    QTest::keyClick(w.Form.get(), Qt::Key_Escape);
    QVERIFY(w.Form->isVisible());
    w.Form->BtnClose->click();
    QVERIFY(!w.Form->isVisible());
    QVERIFY(!w.Form->Rules().RulesActive);
    // Changes made while it is hidden set off nothing.
    w.Form->Model()->setData(w.Cell(0, TLineField::NotUsed), Qt::Checked, Qt::CheckStateRole);
    // Only NotUsed changes; Mode and Eca keep their typical values because no rule ran.
    QCOMPARE(DescribeRow(w.Table, 0), ExpectedRow({}, QStringLiteral("NotUsed=1")));
}

void TstFmLines::renumber_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("how"); // ok, cancel or closebox
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // Empty prefix and number keep what the dialog offers, Line and 01, so the names run from
    // Line01 to Line24.
    QTest::newRow("offered values") << ""
                                    << ""
                                    << ""
                                    << "ok"
                                    << "Line01"
                                    << "Line24";
    // 007 sets a width of three digits: 24 rows count from 007 to 030.
    QTest::newRow("Ch 007 -A") << "Ch"
                               << "007"
                               << "-A"
                               << "ok"
                               << "Ch007-A"
                               << "Ch030-A";
    // A dash means the number box is cleared; the numbering then starts at 1 with no padding.
    QTest::newRow("number emptied") << "Line"
                                    << "-"
                                    << ""
                                    << "ok"
                                    << "Line1"
                                    << "Line24";
    // Cancel and the close box leave every name as FillTable made it.
    QTest::newRow("Cancel") << "Ch"
                            << "007"
                            << "-A"
                            << "cancel"
                            << "Channel 1"
                            << "Channel 24";
    QTest::newRow("close box") << "Ch"
                               << "007"
                               << "-A"
                               << "closebox"
                               << "Channel 1"
                               << "Channel 24";
}

void TstFmLines::renumber()
{
    QFETCH(QString, prefix);
    QFETCH(QString, number);
    QFETCH(QString, suffix);
    QFETCH(QString, how);
    QFETCH(QString, first);
    QFETCH(QString, last);

    TShownWindow w(24);
    // The cursor is on row 3 before the dialog opens, and a dialog closed without Ok must leave it
    // there.
    w.Table.MoveTo(3);
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFrmRenumber *>(modal);
        QVERIFY(dialog);
        if (!prefix.isEmpty())
            dialog->EdtPrefix->setText(prefix);
        // A dash clears the box; an empty string leaves the offered number.
        if (number == QStringLiteral("-"))
            dialog->EdtNumber->clear();
        else if (!number.isEmpty())
            dialog->EdtNumber->setText(number);
        dialog->EdtSuffix->setText(suffix);
        if (how == QStringLiteral("ok"))
            dialog->BtnOK->click();
        else if (how == QStringLiteral("cancel"))
            dialog->BtnCancel->click();
        else
            dialog->close();
    });
    w.Form->Button1->click();

    QCOMPARE(w.Table.Value(0, TLineField::LineName).toString(), first);
    QCOMPARE(w.Table.Value(23, TLineField::LineName).toString(), last);
    const bool renumbered = how == QStringLiteral("ok");
    // After renumbering, the cursor ends on the last row, 23; otherwise it stays on 3.
    QCOMPARE(w.Table.RecNo(), renumbered ? 23 : 3);
    QCOMPARE(w.Grid()->currentIndex().row(), w.Table.RecNo());
    QVERIFY(w.Form->isVisible());
    // Renumbering changes only names, so row 5's other fields stay typical.
    QCOMPARE(DescribeRow(w.Table, 5), ExpectedRow({}, {}));
}

void TstFmLines::renumberSuffixRemembered()
{
    TShownWindow w(2);
    // The first opening is cancelled after all three boxes were set.
    WhenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TFrmRenumber *>(modal);
        QVERIFY(dialog);
        dialog->EdtPrefix->setText(QStringLiteral("Trunk"));
        dialog->EdtNumber->setText(QStringLiteral("7"));
        dialog->EdtSuffix->setText(QStringLiteral("-B"));
        dialog->BtnCancel->click();
    });
    w.Form->Button1->click();

    QStringList offered;
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFrmRenumber *>(modal);
        QVERIFY(dialog);
        offered = {dialog->EdtPrefix->text(), dialog->EdtNumber->text(), dialog->EdtSuffix->text()};
        dialog->BtnOK->click();
    });
    w.Form->Button1->click();
    // Only the suffix is offered again, even after Cancel. Prefix and number are back to Line and
    // 01, so row 1 becomes Line02-B.
    QCOMPARE(offered, QStringList({"Line", "01", "-B"}));
    QCOMPARE(w.Table.Value(1, TLineField::LineName).toString(), QStringLiteral("Line02-B"));
}

void TstFmLines::renumberKeysCloseNothing()
{
    TShownWindow w(2);
    bool stillOpen = false;
    QString typed;
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFrmRenumber *>(modal);
        QVERIFY(dialog);
        dialog->EdtNumber->setFocus();
        dialog->EdtNumber->clear();
        // Only digits get in, and at most five: "12a3-4567" leaves "12345".
        QTest::keyClicks(dialog->EdtNumber, QStringLiteral("12a3-4567"));
        typed = dialog->EdtNumber->text();
        // Return in a box, Esc in the prefix box and Enter on Ok each leave the dialog open.
        QTest::keyClick(dialog->EdtNumber, Qt::Key_Return);
        QTest::keyClick(dialog->EdtPrefix, Qt::Key_Escape);
        QTest::keyClick(dialog->BtnOK, Qt::Key_Enter);
        stillOpen = dialog->isVisible();
        dialog->BtnCancel->click();
    });
    w.Form->Button1->click();
    QVERIFY(stillOpen);
    QCOMPARE(typed, QStringLiteral("12345"));
    // Closed by Cancel, so the names are unchanged.
    QCOMPARE(w.Table.Value(0, TLineField::LineName).toString(), QStringLiteral("Channel 1"));
}

void TstFmLines::renumberEmptyTable()
{
    TShownWindow w(0);
    bool shown = false;
    WhenModal([&](QWidget *modal) {
        shown = qobject_cast<TFrmRenumber *>(modal) != nullptr;
        // Found by object name, so the handler needs only a push button named BtnOK. The dialog
        // still opens on an empty table, and Ok adds no row.
        modal->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    });
    w.Form->Button1->click();
    QVERIFY(shown);
    QCOMPARE(w.Table.RowCount(), 0);
}

void TstFmLines::renumberFocusInPrefix()
{
    TShownWindow w(2);
    for (int opening = 0; opening < 2; ++opening) {
        QWidget *focused = nullptr;
        WhenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TFrmRenumber *>(modal);
            QVERIFY(dialog);
            focused = dialog->focusWidget();
            // Moved away before the dialog closes: the next opening starts again.
            dialog->EdtSuffix->setFocus();
            dialog->BtnCancel->click();
        });
        w.Form->Button1->click();
        // Focus is in the prefix box at every opening, although the last opening ended with focus
        // in the suffix box.
        QCOMPARE(focused, w.Form->RenumberDialog()->EdtPrefix);
    }
}

void TstFmLines::helpBesideWindow()
{
    TShownWindow w(3);
    w.Form->move(40, 30);
    w.Form->BtnHelp->click();
    TFrmHelp *help = w.Form->HelpWindow();
    QVERIFY(help->isVisible());
    // The help frame sits 5 pixels to the right of the form's frame, with the top edges aligned. A
    // frame at left 40 that is 570 wide puts help at 40 + 570 + 5 = 615.
    const auto expected = [&] {
        const QRect frame = w.Form->frameGeometry();
        return QPoint(frame.left() + frame.width() + 5, frame.top());
    };
    QCOMPARE(help->frameGeometry().topLeft(), expected());
    const QSize helpSize = help->size();

    // Moved away, and the window made taller: the next click puts it back.
    help->move(500, 400);
    // The form grows and moves, and the help window was dragged away; the next click must place it
    // afresh.
    w.Form->resize(w.Form->width(), 700);
    w.Form->move(60, 10);
    w.Form->BtnHelp->click();
    QCOMPARE(help->frameGeometry().topLeft(), expected());
    // Placing the help window does not resize it.
    QCOMPARE(help->size(), helpSize);

    w.Form->BtnClose->click();
    QVERIFY(!w.Form->isVisible());
    // Closing the form hides the help window too.
    QVERIFY(!help->isVisible());
}

void TstFmLines::helpUsableWhileModal_data()
{
    QTest::addColumn<bool>("ownedByMain");
    QTest::newRow("windows without a parent") << false;
    QTest::newRow("windows of the main window") << true;
}

void TstFmLines::helpUsableWhileModal()
{
    QFETCH(bool, ownedByMain);
    QWidget main;
    main.show();
    QWidget *owner = ownedByMain ? &main : nullptr;
    TLineTable table;
    FillTable(table, 2);
    TFrmLineSettings form(table, owner);
    TFrmHelp help(owner);
    // FrmHelp points to the help window that the form's Help button shows. It is cleared after
    // exec, so it never points at this stack object later.
    FrmHelp = &help;

    // Tracks the WindowBlocked and WindowUnblocked events Qt sends to a window when a modal window
    // blocks and unblocks it.
    struct TBlockWatch : QObject
    {
        bool Blocked = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::WindowBlocked)
                Blocked = true;
            if (event->type() == QEvent::WindowUnblocked)
                Blocked = false;
            // Returns false, so the events still reach the help window.
            return false;
        }
    } watch;
    help.installEventFilter(&watch);

    bool helpShown = false;
    // Starts true, so a handler that never ran fails the check.
    bool blocked = true;
    WhenModal([&](QWidget *modal) {
        QCOMPARE(modal, &form);
        form.BtnHelp->click();
        helpShown = help.isVisible();
        blocked = watch.Blocked;
        form.BtnClose->click();
    });
    form.exec();
    FrmHelp = nullptr;
    QVERIFY(helpShown);
    // The help window must not be blocked by the modal form, whether both windows are parentless
    // or owned by main.
    QVERIFY(!blocked);
    QVERIFY(!help.isVisible());
}

void TstFmLines::centredOverOwnerAtEveryOpening()
{
    QWidget main;
    main.setGeometry(300, 200, 412, 224);
    main.show();
    TLineTable table;
    FillTable(table, 2);
    TFrmLineSettings form(table, &main);
    QPoint centres[2];
    // Two exec calls. The drag inside the first must not carry into the second, which must be
    // centred again.
    for (QPoint &centre : centres) {
        WhenModal([&](QWidget *) {
            centre = form.frameGeometry().center();
            form.move(5, 5); // the operator drags it away
            form.BtnClose->click();
        });
        form.exec();
    }
    // Within 2 pixels, for rounding, as in outerHeightShowsEveryRow.
    for (const QPoint &centre : centres)
        QVERIFY((centre - main.frameGeometry().center()).manhattanLength() <= 2);
}

void TstFmLines::helpText()
{
    TFrmHelp help;
    help.show();
    // A close box only, and no window manager's rule that keeps it on screen.
    QVERIFY(help.testAttribute(Qt::WA_X11NetWmWindowTypeToolBar));
    // Read-only but selectable by mouse, and it takes focus only on a click.
    QVERIFY(help.RichEdit1->isReadOnly());
    QVERIFY(help.RichEdit1->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QCOMPARE(help.RichEdit1->focusPolicy(), Qt::ClickFocus);
    const QTextDocument *document = help.RichEdit1->document();
    // The first block is the bold heading, and the second is its body in normal weight, Arial 8.
    QTextBlock heading = document->firstBlock();
    QTextBlock body = heading.next();
    QCOMPARE(heading.text(), QStringLiteral("Enable Call Analysis"));
    QCOMPARE(body.text(), QStringLiteral("Attempt to decode caller-ID and DTMF (touch-tones)."));
    const QTextCharFormat headingFormat = heading.begin().fragment().charFormat();
    const QTextCharFormat bodyFormat = body.begin().fragment().charFormat();
    QCOMPARE(headingFormat.fontWeight(), int(QFont::Bold));
    QCOMPARE(bodyFormat.fontWeight(), int(QFont::Normal));
    QCOMPARE(bodyFormat.font().family(), QStringLiteral("Arial"));
    QCOMPARE(bodyFormat.font().pointSize(), 8);
    // The body text keeps this wording, quotes included.
    QVERIFY(document->toPlainText().contains(
        QStringLiteral("If this is a \"Plain Old Telephone Line\". This channel")));
}

// The help window has a fixed size laid out for Arial: with the face that
// stands in for it the whole text shows without scrolling.
void TstFmLines::helpTextFitsItsWindow()
{
    // QFontInfo reports the face actually matched, which must be Arial or Liberation Sans.
    const QString family = QFontInfo(HelpTextFont()).family();
    QVERIFY2(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans"),
             qPrintable(family));
    TFrmHelp help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // At 469 by 491 pixels, neither scroll bar has any range, so the whole text shows.
    QCOMPARE(help.size(), QSize(469, 491));
    const QScrollBar *scroll = help.RichEdit1->verticalScrollBar();
    QCOMPARE(scroll->maximum(), 0);
    QVERIFY(!scroll->isVisible());
    QCOMPARE(help.RichEdit1->horizontalScrollBar()->maximum(), 0);
}

// Creates the application and runs each private slot as a test, with init before each one.
QTEST_MAIN(TstFmLines)
#include "tst_fmlines.moc"
