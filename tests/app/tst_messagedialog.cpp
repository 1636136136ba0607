// The program's modal message box: button order, keys, close box, titles, font.

#include "dialogs/messagedialog.h"
#include "dialogs/windowfont.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>

// Drives TMessageDialog through Qt Test. Each data function fills a table of button sets,
// defaults, keys or dialog types, and the matching test builds one dialog per row. The test then
// shows the dialog, waits until it is exposed, and checks what it displays or which TButton
// Choice() reports. ButtonRow reads the captions in on-screen order, and PressKey sends a key
// where a real keystroke would land. The last test calls ShowMessageDialog and answers it from a
// zero-delay timer that fires inside the modal loop. Declaring TButtons as a metatype lets it
// serve as a column type in the data tables.
Q_DECLARE_METATYPE(TButtons)

namespace {

using B = TButton;

// The captions of the dialog's buttons, left to right.
QStringList ButtonRow(const TMessageDialog &dialog)
{
    // Sorting by x turns the children into the left-to-right row, whatever order findChildren
    // returns them in. The x positions only mean something after layout, which is why callers show
    // the dialog and wait for exposure first.
    QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    QStringList captions;
    for (const QPushButton *button : buttons)
        captions << button->text().remove(u'&');
    return captions;
}

void PressKey(TMessageDialog &dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A focused button or control gets the key as it would from the keyboard. With nothing
    // focused, the dialog itself receives the click, so its own key handling is still exercised.
    QWidget *target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key, modifiers);
}

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void buttonOrder_data();
    void buttonOrder();
    void keys_data();
    void keys();
    void closeBoxIsCancel_data();
    void closeBoxIsCancel();
    void titleIconAndText_data();
    void titleIconAndText();
    void modalCallReturnsTheChoice();
};

// The expected rows keep the order Yes, No, OK, Cancel and drop any button not offered. For
// example, all four buttons lay out as Yes, No, OK, Cancel, while OK with Cancel gives OK, Cancel.
void TestMessageDialog::buttonOrder_data()
{
    QTest::addColumn<TButtons>("buttons");
    QTest::addColumn<QStringList>("row");

    QTest::newRow("Cancel, No, Yes")
        << (B::Cancel | B::No | B::Yes) << QStringList{"Yes", "No", "Cancel"};
    QTest::newRow("all four") << (B::Cancel | B::Ok | B::No | B::Yes)
                              << QStringList{"Yes", "No", "OK", "Cancel"};
    QTest::newRow("OK, Cancel") << (B::Cancel | B::Ok) << QStringList{"OK", "Cancel"};
    QTest::newRow("OK") << TButtons(B::Ok) << QStringList{"OK"};
}

void TestMessageDialog::buttonOrder()
{
    QFETCH(TButtons, buttons);
    QFETCH(QStringList, row);

    // Only the button set varies per row. The type stays Confirmation and the default stays No,
    // even in rows without a No button.
    TMessageDialog dialog(nullptr, "Text", TDialogType::Confirmation, buttons, B::No);
    dialog.show();
    // Waiting for exposure means the layout has run and the buttons hold their final x positions
    // before ButtonRow sorts them.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(ButtonRow(dialog), row);
}

// Each row gives the offered buttons, the default button, a key packed with its modifiers into one
// int, and the TButton that Choice() must report. None means the dialog must stay open. Enter
// picks the default, while Escape picks Cancel if offered, otherwise No, or OK when OK stands
// alone.
void TestMessageDialog::keys_data()
{
    QTest::addColumn<TButtons>("buttons");
    QTest::addColumn<B>("defaultButton");
    QTest::addColumn<int>("key"); // with its modifiers
    QTest::addColumn<B>("choice");

    const TButtons yesNo = B::Yes | B::No;
    QTest::newRow("Enter, default Yes") << yesNo << B::Yes << int(Qt::Key_Return) << B::Yes;
    QTest::newRow("Enter, default No") << yesNo << B::No << int(Qt::Key_Return) << B::No;
    QTest::newRow("keypad Enter, default No") << yesNo << B::No << int(Qt::Key_Enter) << B::No;
    QTest::newRow("Escape with Cancel")
        << (yesNo | B::Cancel) << B::Yes << int(Qt::Key_Escape) << B::Cancel;
    QTest::newRow("Escape without Cancel") << yesNo << B::Yes << int(Qt::Key_Escape) << B::No;
    QTest::newRow("Escape with OK only")
        << TButtons(B::Ok) << B::Ok << int(Qt::Key_Escape) << B::Ok;
    // A plain letter presses the button it begins; a letter of a button not
    // offered does nothing (None: the box stays open).
    const TButtons all = yesNo | B::Ok | B::Cancel;
    QTest::newRow("Y") << all << B::No << int(Qt::Key_Y) << B::Yes;
    QTest::newRow("N") << all << B::Yes << int(Qt::Key_N) << B::No;
    QTest::newRow("O") << all << B::Yes << int(Qt::Key_O) << B::Ok;
    QTest::newRow("C") << all << B::Yes << int(Qt::Key_C) << B::Cancel;
    QTest::newRow("C without Cancel") << yesNo << B::Yes << int(Qt::Key_C) << B::None;
    // Alt with the letter answers as well, also where the caption has no
    // underlined letter (OK, Cancel).
    QTest::newRow("Alt+Y") << all << B::No << (Qt::ALT | Qt::Key_Y).toCombined() << B::Yes;
    QTest::newRow("Alt+O") << all << B::Yes << (Qt::ALT | Qt::Key_O).toCombined() << B::Ok;
    QTest::newRow("Alt+C") << all << B::Yes << (Qt::ALT | Qt::Key_C).toCombined() << B::Cancel;
    // Ctrl with C must not act as the C letter, so this row expects None and the dialog stays
    // open.
    QTest::newRow("Ctrl+C") << all << B::Yes << (Qt::CTRL | Qt::Key_C).toCombined() << B::None;
    // A letter that begins no caption is ignored, even with the Yes and No buttons offered.
    QTest::newRow("another letter") << yesNo << B::Yes << int(Qt::Key_X) << B::None;
}

void TestMessageDialog::keys()
{
    QFETCH(TButtons, buttons);
    QFETCH(B, defaultButton);
    QFETCH(int, key);
    QFETCH(B, choice);

    TMessageDialog dialog(nullptr, "Text", TDialogType::Confirmation, buttons, defaultButton);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Checking the default flag before any key is pressed ties the Enter rows to the default
    // actually set by the constructor argument.
    QVERIFY(dialog.ButtonFor(defaultButton)->isDefault());
    // fromCombined splits the int back apart. For example, the Alt+C row yields Qt::Key_C with
    // Qt::AltModifier, and the plain rows yield no modifier.
    const QKeyCombination pressed = QKeyCombination::fromCombined(key);
    PressKey(dialog, pressed.key(), pressed.keyboardModifiers());
    // For None rows the check is immediate: the dialog must still be visible right after the key.
    if (choice == B::None) {
        QVERIFY(dialog.isVisible());
        return;
    }
    // An underlined letter clicks its button a moment later, as a click shows.
    QTRY_VERIFY(!dialog.isVisible());
    // Choice is read only after the dialog has hidden, so the delayed click has already landed.
    QCOMPARE(dialog.Choice(), choice);
}

void TestMessageDialog::closeBoxIsCancel_data()
{
    QTest::addColumn<TButtons>("buttons");
    QTest::newRow("Yes, No") << (B::Yes | B::No);
    QTest::newRow("Yes, No, Cancel") << (B::Yes | B::No | B::Cancel);
    QTest::newRow("OK") << TButtons(B::Ok);
}

void TestMessageDialog::closeBoxIsCancel()
{
    QFETCH(TButtons, buttons);

    // Error type and default Yes stay fixed, even for the OK-only row, so the close-box result
    // cannot come from the default button.
    TMessageDialog dialog(nullptr, "Text", TDialogType::Error, buttons, B::Yes);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // close() returning true means the close was accepted. Every row, the OK-only one included,
    // must then report Cancel.
    QVERIFY(dialog.close());
    QCOMPARE(dialog.Choice(), B::Cancel);
}

void TestMessageDialog::titleIconAndText_data()
{
    QTest::addColumn<TDialogType>("type");
    QTest::addColumn<QString>("title");
    // The icon is kept as an int and cast back to QStyle::StandardPixmap when the expected image
    // is built.
    QTest::addColumn<int>("icon");

    QTest::newRow("Warning") << TDialogType::Warning << "Warning"
                             << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("Error") << TDialogType::Error << "Error" << int(QStyle::SP_MessageBoxCritical);
    QTest::newRow("Information") << TDialogType::Information << "Information"
                                 << int(QStyle::SP_MessageBoxInformation);
    QTest::newRow("Confirmation") << TDialogType::Confirmation << "Confirm"
                                  << int(QStyle::SP_MessageBoxQuestion);
}

void TestMessageDialog::titleIconAndText()
{
    QFETCH(TDialogType, type);
    QFETCH(QString, title);
    QFETCH(int, icon);

    // The text holds tag-like markup and a newline. With plain-text format the label must keep
    // both exactly as given instead of rendering bold.
    const QString text = "First line <b>not bold</b>\nSecond line";
    TMessageDialog dialog(nullptr, text, type, B::Ok, B::Ok);
    QCOMPARE(dialog.windowTitle(), title);
    // The windows' font, not the system's.
    QCOMPARE(dialog.findChild<QLabel *>("Message")->font(), WindowFont());
    QCOMPARE(dialog.ButtonFor(B::Ok)->font(), WindowFont());
    const auto *message = dialog.findChild<QLabel *>("Message");
    QVERIFY(message);
    QCOMPARE(message->text(), text);
    QCOMPARE(message->textFormat(), Qt::PlainText);

    const auto *iconLabel = dialog.findChild<QLabel *>("Icon");
    QVERIFY(iconLabel);
    // The expected image comes from the dialog's own style, at that style's message box icon size.
    // The pixel comparison therefore holds under whatever style the test runs with.
    const int extent = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    const QImage expected = dialog.style()
                                ->standardIcon(QStyle::StandardPixmap(icon), nullptr, &dialog)
                                .pixmap(extent, extent)
                                .toImage();
    QCOMPARE(iconLabel->pixmap().toImage(), expected);
}

void TestMessageDialog::modalCallReturnsTheChoice()
{
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop inside
    // ShowMessageDialog. By then the dialog is the active modal widget. Escape with Yes and No and
    // no Cancel picks No, as in keys_data, and the call must return that.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TMessageDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        PressKey(*dialog, Qt::Key_Escape);
    });
    QCOMPARE(ShowMessageDialog(nullptr, "Save Changes?", TDialogType::Confirmation, B::Yes | B::No,
                               B::Yes),
             B::No);
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
