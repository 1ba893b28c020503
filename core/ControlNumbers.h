// The numbers of the windows' dialogs and controls: ostrel's and the classic
// program's main window with its pages, their About box and prompt dialogs,
// and tamsic's window. Every control's objectName is its number, so that the
// window tests and anyone driving a window find a control by it. One number
// may name different controls in different dialogs, hence one namespace per
// dialog. The numbers live here, on the ground floor, because both programs'
// windows and tamsic's (which stands on serial/ only) name them.
#pragma once

namespace ostrel::control {

// Dialogs and the pages of the main window's sheet.
inline constexpr int kAboutBox = 100;
inline constexpr int kGeneralPage = 103;
inline constexpr int kMainWindow = 134;
inline constexpr int kDownloadPage = 136;
inline constexpr int kAdvancedPage = 137;
inline constexpr int kRemotePage = 147;

// The main window below its sheet: the buttons and the monitoring panel.
// Each figure has a label and a read-only field.
namespace window {
inline constexpr int kHelp = 6;
inline constexpr int kExit = 1008;
inline constexpr int kHide = 1212;
inline constexpr int kMonitoring = 1088;
inline constexpr int kStartAbort = 1026;
inline constexpr int kProgress = 1064;
inline constexpr int kElapsedLabel = 1089, kElapsed = 1091;
inline constexpr int kRateLabel = 1090, kRate = 1093;
inline constexpr int kRamSizeLabel = 1044, kRamSize = 1097;
inline constexpr int kFlashSizeLabel = 1043, kFlashSize = 1095;
inline constexpr int kFlashTypeLabel = 1042, kFlashType = 1094;
inline constexpr int kStatusLabel = 1041, kStatus = 1092;
// The classic window shows the checksum where ostrel shows the RAM size.
inline constexpr int kChecksumLabel = 1045, kChecksum = 1096;
inline constexpr int kDetail = 1098;
}  // namespace window

namespace about {
inline constexpr int kVersion = 1083;
inline constexpr int kBuildDate = 1081;
}  // namespace about

namespace general {
inline constexpr int kAutoStart = 1026;
inline constexpr int kAutoQuit = 1031;
inline constexpr int kNoBanner = 1008;
inline constexpr int kVigilAwareness = 1127;
// "Display On Startup": normal, minimised, hidden.
inline constexpr int kDisplayNormal = 1210;
inline constexpr int kDisplayMinimized = 1211;
inline constexpr int kDisplayHidden = 1212;
// File extension associations.
inline constexpr int kBinAssociation = 1109;
inline constexpr int kQpbAssociation = 1112;
inline constexpr int kE2pAssociation = 1110;
inline constexpr int kCusAssociation = 1111;
// When a download is over.
inline constexpr int kBeep = 1027;
inline constexpr int kFlashWindow = 1125;
inline constexpr int kRaiseWindow = 1126;
}  // namespace general

namespace download {
inline constexpr int kWorkingDir = 1073;
inline constexpr int kBrowseWorkingDir = 1007;
inline constexpr int kBinaries = 1006;
inline constexpr int kEeproms = 1008;
inline constexpr int kCustomizations = 1009;
inline constexpr int kPortLabel = 1093;
inline constexpr int kPort = 1075;
inline constexpr int kRate = 1076;
inline constexpr int kReset = 1062;
inline constexpr int kCpuType = 1112;  // ostrel's page; the classic program's is on its Advanced page
// The "Erase :" group; the firmware box is the classic program's.
inline constexpr int kEraseFirmware = 1065;
inline constexpr int kEraseObjects = 1066;
inline constexpr int kEraseCustomization = 1067;
inline constexpr int kEraseApplication = 1120;
}  // namespace download

namespace advanced {
// "Download in :".
inline constexpr int kPlaceFlash = 1200;
inline constexpr int kPlaceExternalRam = 1201;
inline constexpr int kPlaceInternalRam = 1202;
inline constexpr int kNoTerminalData = 1099;
inline constexpr int kEraseWholeFlash = 1071;
inline constexpr int kVerify = 1101;
inline constexpr int kStationMode = 1140;
inline constexpr int kStartAddress = 1068;
// The classic program's own.
inline constexpr int kSendFF = 1072;
inline constexpr int kCpuType = 1112;
// The Upload group.
inline constexpr int kUpload = 1084;
inline constexpr int kUploadEnable = 1092;
inline constexpr int kUploadWhole = 1095;
inline constexpr int kUploadDirectory = 1058;
inline constexpr int kUploadBrowse = 1100;
inline constexpr int kUploadFileName = 1057;
inline constexpr int kUploadStart = 1056;
inline constexpr int kUploadSize = 1059;
}  // namespace advanced

// The Remote page: the ports list and the read-only options stored for the
// selected port.
namespace remote {
inline constexpr int kPorts = 1103;
inline constexpr int kSpeed = 1007;
inline constexpr int kAddress = 1117;
inline constexpr int kCpu = 1114;
inline constexpr int kWorkingDir = 1008;
inline constexpr int kBinaries = 1010;
inline constexpr int kEeproms = 1009;
inline constexpr int kCustomizations = 1019;
inline constexpr int kEraseObjects = 1013;
inline constexpr int kEraseCustomization = 1021;
inline constexpr int kEraseWholeFlash = 1014;
inline constexpr int kReset = 1011;
inline constexpr int kEraseApplication = 1121;
// The classic program's own: the running job's figures and its firmware flag.
inline constexpr int kFlashType = 1122;
inline constexpr int kFlashSize = 1123;
inline constexpr int kProgress = 1124;
inline constexpr int kEraseFirmware = 1125;
}  // namespace remote

// The prompt dialogs: the question, the text or choice asked for, and the
// buttons, whose numbers are also the dialog's answers.
namespace prompt {
inline constexpr int kQuestion = 1130;
inline constexpr int kText = 1129;
inline constexpr int kChoice = 1132;
inline constexpr int kOk = 1;
inline constexpr int kAbort = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace prompt

// Tamsic's window and its About box.
namespace tamsic {
inline constexpr int kWindow = 102;
inline constexpr int kAboutBox = 100;
inline constexpr int kAboutItem = 16;
inline constexpr int kOk = 1;  // the window's and the About box's
inline constexpr int kPortNumber = 1000;
inline constexpr int kNextPort = 1001;
inline constexpr int kOpen = 1010;
inline constexpr int kClose = 1011;
inline constexpr int kRate = 1003;
inline constexpr int kAnswers = 1004;
inline constexpr int kCustom = 1014;
inline constexpr int kSend = 1015;
inline constexpr int kClearDisplay = 1016;
inline constexpr int kAutoClear = 1018;
// The command buttons, each named after what it sends.
inline constexpr int kSignalQuality = 1005;  // AT+CSQ
inline constexpr int kCardId = 1021;         // AT+CCID
inline constexpr int kRevision = 1019;       // AT+CGMR
inline constexpr int kDial = 1006;           // ATD10086;
inline constexpr int kHangUp = 1007;         // ATH
inline constexpr int kPdpContext = 1020;     // AT+CGDCONT
inline constexpr int kPduMode = 1012;        // AT+CMGF=0
inline constexpr int kTextMode = 1008;       // AT+CMGF=1
inline constexpr int kEchoOn = 1013;         // ATE1
inline constexpr int kEchoOff = 1009;        // ATE0
inline constexpr int kSimCardId = 1023;      // AT^SCID
inline constexpr int kSync = 1022;           // AT^SSYNC=1
inline constexpr int kIdentify = 1024;       // ATI3
inline constexpr int kRateQuery = 1028;      // AT+IPR?
inline constexpr int kStoreProfile = 1017;   // AT&W
inline constexpr int kShortMessage = 1025;
inline constexpr int kRate9600 = 1026;    // AT+IPR=9600
inline constexpr int kRate115200 = 1027;  // AT+IPR=115200
}  // namespace tamsic

}  // namespace ostrel::control
