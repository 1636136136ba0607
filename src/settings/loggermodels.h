#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

// What each logger model is. The model code (the index into LoggerModels)
// is the vocabulary of every decision that depends on the hardware.

// Model codes that decide behaviour by themselves.
inline constexpr qint32 NoLoggerModel = 0;      // logger.ini is missing
inline constexpr qint32 UnknownLoggerModel = 1; // a device type the program does not know
inline constexpr qint32 T1LoggerModel = 12;     // the T1 device
// The T1 device keeps its settings in a section named after its device type.
inline constexpr char16_t T1DeviceSection[] = u"RKUT1";
// An unknown device type counts as 8 channels in all, whatever DeviceCount says.
inline constexpr qint32 UnknownModelChannels = 8;

// The modes a line records in, as the Mode column offers them.
inline constexpr char16_t VoxMode[] = u"VOX";
inline constexpr char16_t DisableMode[] = u"Disable";
inline constexpr char16_t LoopStartMode[] = u"LoopStart";
inline constexpr char16_t ComplexMode[] = u"Complex";
inline constexpr char16_t ExternalMode[] = u"External";

struct TLoggerModel
{
    const char16_t *Name;       // the display name
    const char16_t *DeviceType; // the [System] Device that decodes to it; nullptr when none does
    qint32 ChannelsPerDevice;
    // Records POTS lines in Complex mode: sets SupportsComplexMode, and the
    // grid offers LoopStart and Complex besides VOX and Disable.
    bool RecordsComplex;
    bool OffersExternal;   // the grid offers External after those
    bool WideTrigger;      // a trigger level that fails to load becomes -18 instead of -30
    bool LineTypeColumns;  // the grid shows Line Type and POTS Line
    bool PriHidesAnalysis; // the grid hides Enable Analysis when the T1 is ISDN PRI
};

// By model code. A code without a row reads as UnknownLoggerModel's.
// clang-format off
inline constexpr std::array<TLoggerModel, 16> LoggerModels = {{
    //  Name                     Device type  Ch  Complex External Wide   Types  PRI
    {u"None",                    nullptr,      0, false,  false,   false, true,  false},
    {u"Unknown",                 nullptr,      0, false,  false,   false, true,  false},
    {u"???",                     nullptr,      0, false,  false,   false, true,  false},
    {u"RK-5A",                   u"RKU5A",     8, false,  false,   false, true,  false},
    {u"PX-7",                    nullptr,      0, false,  false,   false, true,  false},
    {u"???",                     nullptr,      0, false,  false,   false, true,  false},
    {u"PQ5",                     u"PQ5",       8, true,   false,   false, true,  false},
    {u"PQ9",                     u"PQ9",      16, true,   false,   false, true,  false},
    {u"PQ9W",                    u"PQ9W",     16, true,   false,   true,  true,  false},
    {u"PQ12",                    u"PQ12",     24, true,   true,    false, true,  false},
    {u"RK-9 ISA",                u"RKI9A",    24, false,  false,   false, true,  false},
    {u"RK-9U",                   u"RKU9A",    24, true,   true,    false, true,  false},
    {u"RK-T1",                   T1DeviceSection, 24, false, false, false, false, true},
    {u"Tamsel's Test Logger",    nullptr,      0, false,  false,   false, true,  false},
    {u"???",                     nullptr,      0, false,  false,   false, true,  false},
    {u"Tavrin VOIP Logger",      nullptr,      0, false,  false,   false, true,  false},
}};
// clang-format on

// The row of a model code; UnknownLoggerModel's for a code without one.
const TLoggerModel &LoggerModelOf(qint32 code);
// The model code a device type decodes to, its letter case aside; nullopt
// when none does.
std::optional<qint32> ModelOfDeviceType(QStringView deviceType);
// The modes the grid offers for a model, in list order.
QStringList ModesOffered(qint32 code);
