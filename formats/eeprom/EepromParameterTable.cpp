#include "formats/eeprom/EepromParameterTable.h"

#include <algorithm>
#include <array>

namespace ostrel {
namespace {

using Kind = EepromElementKind;

constexpr std::array<EepromElement, 1> ArrayOf(std::string_view format, std::uint16_t count) {
    return {EepromElement{"", format, Kind::Array, count}};
}

constexpr EepromElement kU8[] = {{"", "%d"}};
constexpr EepromElement kU16[] = {{"", "%u"}};
constexpr EepromElement kU32[] = {{"", "%lu"}};

constexpr auto kU8x3 = ArrayOf("%d", 3);
constexpr auto kU8x4 = ArrayOf("%d", 4);
constexpr auto kU8x5 = ArrayOf("%d", 5);
constexpr auto kU8x9 = ArrayOf("%d", 9);
constexpr auto kU8x10 = ArrayOf("%d", 10);
constexpr auto kU8x11 = ArrayOf("%d", 11);
constexpr auto kU8x12 = ArrayOf("%d", 12);
constexpr auto kU8x120 = ArrayOf("%d", 120);
constexpr auto kU16x10 = ArrayOf("%u", 10);
constexpr auto kU16x64 = ArrayOf("%u", 64);
constexpr auto kCharsx4 = ArrayOf("%c", 4);
constexpr auto kCharsx7 = ArrayOf("%c", 7);
constexpr auto kCharsx8 = ArrayOf("%c", 8);
constexpr auto kCharsx9 = ArrayOf("%c", 9);
constexpr auto kCharsx12 = ArrayOf("%c", 12);
constexpr auto kCharsx49 = ArrayOf("%c", 49);

constexpr EepromElement kPowerRampGroup[] = {
    {"PowerMin", "%u"}, {"PowerMax", "%u"}, {"DebNMin", "%d"}, {"DebCourbe", "%d"}, {"Pad1", "%d"}, {"Pad2", "%d"},
};

#define OSTREL_RAMP_WORD(tag) \
    { "TxEnStop(" tag "):4 TxEnStart:4 DebCourbe:4 PowerMax:12 PowerMin:8", "%lx", Kind::BitField }

constexpr EepromElement kNewPowerRamp[] = {
    OSTREL_RAMP_WORD("D0"),  OSTREL_RAMP_WORD("D1"),  OSTREL_RAMP_WORD("D2"),  OSTREL_RAMP_WORD("D3"),
    OSTREL_RAMP_WORD("D4"),  OSTREL_RAMP_WORD("D5"),  OSTREL_RAMP_WORD("D6"),  OSTREL_RAMP_WORD("D7"),
    OSTREL_RAMP_WORD("D8"),  OSTREL_RAMP_WORD("D9"),  OSTREL_RAMP_WORD("D10"), OSTREL_RAMP_WORD("D11"),
    OSTREL_RAMP_WORD("D12"), OSTREL_RAMP_WORD("D13"), OSTREL_RAMP_WORD("D14"), OSTREL_RAMP_WORD("D15"),
    OSTREL_RAMP_WORD("G5"),  OSTREL_RAMP_WORD("G6"),  OSTREL_RAMP_WORD("G7"),  OSTREL_RAMP_WORD("G8"),
    OSTREL_RAMP_WORD("G9"),  OSTREL_RAMP_WORD("G10"),
};

constexpr EepromElement kNewEPowerRamp[] = {
    OSTREL_RAMP_WORD("G11"), OSTREL_RAMP_WORD("G12"), OSTREL_RAMP_WORD("G13"),
    OSTREL_RAMP_WORD("G14"), OSTREL_RAMP_WORD("G15"), OSTREL_RAMP_WORD("G16"),
    OSTREL_RAMP_WORD("G17"), OSTREL_RAMP_WORD("G18"), OSTREL_RAMP_WORD("G19"),
};

#undef OSTREL_RAMP_WORD

constexpr EepromElement kRtkMbxState[] = {{"Mbx 1", "%lu"}, {"Mbx 2", "%lu"}};

constexpr EepromElement kDiagState[] = {
    {"L3RR", "%lx"}, {"L3MM", "%lx"}, {"L3CC", "%lx"}, {"L3SS", "%lx"}, {"L3SM", "%lx"}, {"L3UT", "%lx"},
    {"LAPD", "%lx"}, {"SCEN", "%lx"}, {"E2P", "%lx"},  {"SIM", "%lx"},  {"HAP", "%lx"},  {"KID", "%lx"},
    {"KIT", "%lx"},  {"KAC", "%lx"},  {"MMI", "%lx"},  {"SPV", "%lx"},  {"MSR", "%lx"},  {"HTM", "%lx"},
    {"HAC", "%lx"},  {"UTC", "%lx"},  {"SEQ", "%lx"},  {"L1C", "%lx"},  {"HWL", "%lx"},  {"RTK", "%lx"},
};

constexpr EepromElement kProdNumber[] = {
    {"Year", "%u"},
    {"ModuleNumber", "%u"},
    {"Ident", "%d"},
    {"Week", "%d"},
    {"BenchElectNumber", "%d"},
    {"BenchElectResult", "%d"},
    {"BenchElectError", "%d"},
    {"BenchRfNumber", "%d"},
    {"BenchRfResult", "%d"},
    {"BenchRfError", "%d"},
    {"ModuleInfo", "%d"},
    {"Spare1", "%d"},
    {"Spare2", "%d"},
    {"Spare3", "%d"},
};

constexpr EepromElement kSettings[] = {
    {"Spare", "%d"},       {"EchoCancel", "%d"}, {"RingTone", "%d"}, {"KeyTone", "%d"},    {"SpkLevel", "%d"},
    {"RingLevel", "%d"},   {"KeyLevel", "%d"},   {"MsgTone", "%d"},  {"AutoAnswer", "%d"}, {"MicGain", "%d"},
    {"DigitalGain", "%d"}, {"SpeakerOut", "%d"}, {"MicIn", "%d"},    {"SpkMax", "%d"},     {"SideTone", "%d"},
    {"SpkMin", "%d"},      {"Status", "%lu"},
};

// Searched in order. Columns: name, table identifier, declared size,
// identifier written to the module, elements[, groups].
constexpr EepromTableRow kTable[] = {
    {"VersHard", 0x2000, 4, 0x0000, kCharsx4},
    {"VersSoft", 0x2001, 4, 0x0004, kCharsx4},
    {"DesKey", 0x2002, 9, 0x0008, kCharsx9},
    {"AntennaGain", 0x2045, 1, 0x0011, kU8},
    {"E2pChkSumWritten", 0x203F, 1, 0x0012, kU8},
    {"E2pChkSum", 0x2040, 1, 0x0013, kU8},
    {"L1cNbWakeFrame", 0x2041, 4, 0x0014, kU32},
    {"L1cNbSleepFrame", 0x2042, 4, 0x0018, kU32},
    {"L1cNbTxFrame", 0x2043, 4, 0x001C, kU32},
    {"EParamPwRamp", 0x203B, 40, 0x0020, kPowerRampGroup, 5},
    {"NewEParamPwRamp", 0x206E, 36, 0x0020, kNewEPowerRamp},
    {"rr_ScanMode", 0x2034, 1, 0x0048, kU8},
    {"v24_NominalMode", 0x2033, 1, 0x0049, kU8},
    {"v24_Framing", 0x204E, 1, 0x004A, kU8},
    {"FoiOffset", 0x2061, 1, 0x004B, kU8},
    {"ThinDacSum", 0x202C, 4, 0x004C, kU32},
    {"RoughDacOffset", 0x2035, 1, 0x0050, kU8},
    {"NbThinDacValue", 0x202B, 1, 0x0051, kU8},
    {"v24_Speed", 0x2027, 1, 0x0052, kU8},
    {"v24_Options", 0x2028, 1, 0x0053, kU8},
    {"Tp_Mr", 0x2003, 1, 0x0054, kU8},
    {"Cap_mem", 0x2004, 1, 0x0055, kU8},
    {"ThinDacValue", 0x2005, 2, 0x0056, kU16},
    {"RoughDacValue", 0x2006, 1, 0x0058, kU8},
    {"v24_SerialOn", 0x2026, 1, 0x0059, kU8},
    {"PwrVsAgcSlope", 0x2007, 2, 0x005A, kU16},
    {"AgcVsPwrSlope", 0x2008, 2, 0x005C, kU16},
    {"VoltageOrder", 0x2009, 1, 0x005E, kU8},
    {"BoardGain", 0x200A, 1, 0x005F, kU8},
    {"TxPwrRampNbPts", 0x200B, 1, 0x0060, kU8},
    {"HardCapability", 0x2062, 1, 0x0061, kU8},
    {"PowerMinBase", 0x206A, 2, 0x0062, kU16},
    {"ParamPwRamp", 0x200C, 88, 0x0064, kPowerRampGroup, 11},
    {"NewParamPwRamp", 0x206D, 88, 0x0064, kNewPowerRamp},
    {"RtkMbxState", 0x200D, 8, 0x00BC, kRtkMbxState},
    {"RtkTaskState", 0x200E, 4, 0x00C4, kU32},
    {"DiagState", 0x200F, 96, 0x00C8, kDiagState},
    {"RxSPErrorTres", 0x2010, 1, 0x0128, kU8},
    {"FacchTres", 0x2011, 1, 0x0129, kU8},
    {"E2pTstPattern", 0x2012, 2, 0x012A, kU16},
    {"ToiDrift", 0x204D, 4, 0x012C, kU32},
    {"ProdNumber", 0x204F, 16, 0x0130, kProdNumber},
    {"TaOffset", 0x2051, 1, 0x0140, kU8},
    {"PwrFreqOffset", 0x2052, 1, 0x0141, kU8},
    {"Freq1Thres", 0x2053, 2, 0x0142, kU16},
    {"Freq2Thres", 0x2054, 2, 0x0144, kU16},
    {"TxEn1Start", 0x2055, 1, 0x0146, kU8},
    {"TxEn1Stop", 0x2056, 1, 0x0147, kU8},
    {"TxEn2Start", 0x2057, 1, 0x0148, kU8},
    {"TxEn2Stop", 0x2058, 1, 0x0149, kU8},
    {"MonoBand", 0x205B, 1, 0x014A, kU8},
    {"MsCm3", 0x205C, 5, 0x014B, kU8x5},
    {"L1cNbDcPlgFrame", 0x2060, 4, 0x0150, kU32},
    {"v24_ExtOptions", 0x2066, 4, 0x0154, kU32},
    {"BoardGain2", 0x206B, 1, 0x0158, kU8},
    {"TaOffset2", 0x206C, 1, 0x0159, kU8},
    {"BearerCfg", 0x2077, 2, 0x015A, kU16},
    {"Imei", 0x2013, 9, 0x015E, kU8x9},
    {"MsCm2", 0x2014, 4, 0x0167, kU8x4},
    {"Surprise", 0x2059, 9, 0x016B, kU8x9},
    {"E2pNetMode", 0x2015, 1, 0x0174, kU8},
    {"Imsi", 0x2016, 9, 0x0175, kU8x9},
    {"RequiredPatches", 0x2076, 2, 0x017E, kU16},
    {"EnabledFtr", 0x2085, 4, 0x0180, kU32},
    {"OnTime", 0x2032, 2, 0x0284, kU16},
    {"UnanswCallCnt", 0x2017, 1, 0x0286, kU8},
    {"ReportSs", 0x203E, 1, 0x0287, kU8},
    {"SmPdu", 0x2037, 1, 0x0288, kU8},
    {"SmVp", 0x2038, 1, 0x0289, kU8},
    {"SmPid", 0x2039, 1, 0x028A, kU8},
    {"SmDcs", 0x203A, 1, 0x028B, kU8},
    {"LastCallTime", 0x2018, 4, 0x028C, kU32},
    {"TotalCallTime", 0x2019, 4, 0x0290, kU32},
    {"SmsCbStat", 0x201A, 1, 0x0294, kU8},
    {"LockPwd", 0x201B, 9, 0x0295, kCharsx9},
    {"FuncPwd", 0x201C, 7, 0x029E, kCharsx7},
    {"Modem2", 0x2044, 1, 0x02A5, kU8},
    {"SmsConvTab", 0x204C, 1, 0x02A6, kU8},
    {"AtRetCode", 0x205D, 1, 0x02A7, kU8},
    {"Settings", 0x201D, 20, 0x02A8, kSettings},
    {"Language", 0x201E, 1, 0x02BC, kU8},
    {"Modem", 0x2031, 1, 0x02BD, kU8},
    {"Report", 0x202D, 1, 0x02BE, kU8},
    {"NewMsgInd", 0x2036, 1, 0x02BF, kU8},
    {"Greeting", 0x201F, 49, 0x02C0, kCharsx49},
    {"E2pLnd", 0x2020, 11, 0x02F1, kU8x11},
    {"AdrSC", 0x2021, 12, 0x02FC, kU8x12},
    {"LndStack", 0x2022, 120, kNoIdentifier, kU8x120},
    {"BattLev1", 0x2023, 1, kNoIdentifier, kU8},
    {"BattLev2", 0x2024, 1, kNoIdentifier, kU8},
    {"BattLev3", 0x2025, 1, kNoIdentifier, kU8},
    {"VoiceMail", 0x202E, 12, 0x0383, kCharsx12},
    {"MissedIndex", 0x202F, 11, 0x038F, kU8x10},
    {"MissedCalls", 0x2030, 120, kNoIdentifier, kU8x120},
    {"NckPwd", 0x2046, 8, 0x0412, kCharsx8},
    {"SckPwd", 0x2047, 8, 0x041A, kCharsx8},
    {"SrckPwd", 0x2048, 8, 0x0422, kCharsx8},
    {"NetStr", 0x2049, 3, 0x042A, kU8x3},
    {"SbNetStr", 0x204A, 1, 0x042D, kU8},
    {"NetAttempt", 0x204B, 1, 0x042E, kU8},
    {"IdxBattTrc", 0x203C, 1, kNoIdentifier, kU8},
    {"BatteryTrace", 0x203D, 128, kNoIdentifier, kU16x64},
    {"AoCCcm", 0x205A, 3, 0x04B0, kU8x3},
    {"LastCallParty", 0x2050, 12, 0x04B3, kU8x12},
    {"Contrast", 0x205E, 1, 0x04BF, kU8},
    {"SmFo", 0x205F, 1, 0x04C0, kU8},
    {"CugInfo", 0x2063, 1, 0x04C1, kU8},
    {"CugIndex", 0x2064, 2, 0x04C2, kU16x10},
    {"ProdTestRes", 0x2065, 4, 0x04D8, kU32},
    {"AtWind", 0x206F, 2, 0x0526, kU16},
    {"EchoCanTaps", 0x2070, 2, kNoIdentifier, kU16},
    {"EchoCanConvTh", 0x2071, 1, kNoIdentifier, kU8},
    {"EchoCanDbtS", 0x2072, 1, kNoIdentifier, kU8},
    {"EchoCanFarS", 0x2073, 2, kNoIdentifier, kU16},
    {"EchoCanDelay", 0x2074, 2, kNoIdentifier, kU16},
    {"NbErrorStored", 0x2029, 2, 0x0688, kU16},
    {"FirstErrorStored", 0x202A, 4, 0x068C, kU32},
};

static_assert(std::size(kTable) == 117);

}  // namespace

std::span<const EepromTableRow> EepromParameterTable() { return kTable; }

const EepromTableRow* FindEepromTableRow(std::string_view name) {
    const auto* row =
        std::find_if(std::begin(kTable), std::end(kTable), [&](const EepromTableRow& r) { return r.name == name; });
    return row == std::end(kTable) ? nullptr : row;
}

}  // namespace ostrel
