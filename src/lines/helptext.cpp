/*
 * Holds the help for the line settings grid as one fixed, ordered list of paragraphs. The list is
 * built on the first request and shared by every later caller. Headings, body lines and blank
 * separator entries are told apart by the Heading flag and by empty text.
 */
#include "lines/helptext.h"

namespace {

QList<THelpParagraph> BuildHelp()
{
    // The heading and text helpers wrap UTF-8 literals and differ only in the Heading flag. The
    // empty entry has null text and marks a break between sections. The list order is the reading
    // order.
    const auto heading = [](const char *text) {
        return THelpParagraph{QString::fromUtf8(text), true};
    };
    const auto text = [](const char *text) {
        return THelpParagraph{QString::fromUtf8(text), false};
    };
    const THelpParagraph empty{QString(), false};
    return {
        heading("Enable Call Analysis"),
        text("Attempt to decode caller-ID and DTMF (touch-tones)."),
        empty,
        heading("Audio Source Type"),
        text("Is this a phone or other device like a radio?"),
        empty,
        heading("Channel Mode"),
        text("Depending on the logger model, various recording and trigger modes are available."),
        text("VOX = Record whenever audio is heard."),
        text("Disable = Never record."),
        text("Continuous = Record always whether audio is present or not."),
        text("LoopStart = Record whenever the voltage is low (the phone is picked up)."),
        text("Complex = Record when audio is heard or the phone is off-hook. Like LoopStart, but "
             "can record the ringing so that caller-ID can be decoded."),
        text("External = Requires an external contact-closure relay attached."),
        empty,
        text("*LoopStart and Complex modes require POTS lines."),
        empty,
        heading("Audio Timeout"),
        text("How long after a sound is heard that the file is closed."),
        text("This should be 0 for LoopStart or 4 for Complex mode. For VOX mode, the timeout for "
             "telephones is usually between 20-30 seconds. Once this time period passes, the "
             "conversation is assumed over and the file is closed."),
        empty,
        heading("POTS Line"),
        text("If this is a \"Plain Old Telephone Line\". This channel will carry about 48VDC when "
             "on-hook. The voltage will drop when the phone is picked-up."),
        empty,
        heading("Audio Source Present?"),
        text("If this channel is not used, it should be disabled."),
    };
}

} // namespace

const QList<THelpParagraph> &HelpParagraphs()
{
    // The function-local static is built once, on the first call, with initialisation that is
    // thread-safe in standard C++. Later calls return a reference to the same list, which lives
    // until the program exits.
    static const QList<THelpParagraph> paragraphs = BuildHelp();
    return paragraphs;
}
