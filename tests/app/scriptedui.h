#pragma once

#include "app/textutil.h"
#include "app/userinterface.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

// One interaction the program is expected to have with the operator.
struct TScriptStep
{
    enum class TKind { Question, Notice, Close, LineWindow };
    TKind Kind = TKind::Close;
    TQuestionKey Key = TQuestionKey::Intro; // of a question
    QString Text;
    TDialogType Type = TDialogType::Information;
    TButtons Buttons;
    TButton Default = TButton::None;
    TButton Answer = TButton::None; // what the operator chooses
    int Height = 0;                 // outer height of the line settings window
    bool TextIsPrefix = false;      // the text only has to start with Text

    QString Describe() const;
};
Q_DECLARE_METATYPE(TScriptStep)
using TScript = QList<TScriptStep>;

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order reads as the dialog does
TScriptStep Question(TQuestionKey key, const QString &text, TDialogType type, TButtons buttons,
                     TButton defaultButton, TButton answer);
TScriptStep Notice(const QString &text, TDialogType type);
TScriptStep NoticeStartingWith(const QString &text, TDialogType type);
TScriptStep CloseWindow();
TScriptStep LineWindow(int height);

// The operator as a script: every question, notice, close and line window
// must come in the order of Script; anything else is recorded as a failure.
class TScriptedUi : public TUserInterface
{
public:
    TScript Script;
    QStringList Arguments; // the command line after the program name
    int Screen = 768;
    // What the operator does while the line settings window is open.
    std::function<void()> WhileLineWindowOpen;

    int Consumed = 0;
    QStringList Failures;
    QString Caption;
    QStringList Fields;   // application version, model, recording path
    QStringList Statuses; // every status line, in order
    int PendingEventCalls = 0;

    // Every step consumed and nothing unexpected happened.
    bool Finished() const { return Failures.isEmpty() && Consumed == Script.size(); }
    QString Report() const;
    // Starts a new script (keeps the arguments and the screen).
    void Expect(const TScript &script);

    TButton AskQuestion(TQuestionKey key, const QString &text, TDialogType type, TButtons buttons,
                        TButton defaultButton) override;
    void ShowNotice(const QString &text, TDialogType type) override;
    void ShowStatus(const QString &text) override { Statuses << text; }
    void CloseMainWindow() override;
    void ShowLineSettingsModal(int height) override;
    int ScreenHeight() override { return Screen; }
    void ProcessPendingEvents() override { ++PendingEventCalls; }
    bool HasCommandLineSwitch(const QString &name) override { return HasSwitch(Arguments, name); }
    void SetMainCaption(const QString &caption) override { Caption = caption; }
    void ShowMainFields(const QString &appVersion, const QString &modelName,
                        const QString &recordingPath) override
    {
        Fields = {appVersion, modelName, recordingPath};
    }

private:
    // Matches an interaction against the next step; the step when it matches.
    const TScriptStep *Take(const TScriptStep &actual);
};
