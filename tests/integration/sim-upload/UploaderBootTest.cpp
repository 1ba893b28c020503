// A boot ROM that was given the uploader hands the module over to the
// uploader personality: the program it starts answers the upload command
// and has no download commands.
#include "tests/integration/sim-boot/BootTestSupport.h"
#include "tests/integration/sim-upload/UploadSession.h"

namespace ostrel::test {
namespace {

using HandOverToUploader = BootSimTest;

TEST_F(HandOverToUploader, BootedUploaderServesTheUploadCommand) {
    const Bytes uploader = programBytes(96, 40);
    start({"--family", "8", "--expect-uploader", file("uplder.bin", uploader), "--upload-block", "16"});
    port->setFormat(2400);
    exchange({0x28}, NAK);
    exchange(counted({0x53, 7, 0x43, 0x01}), ACK);
    port->setFormat(115200);
    sendInBlocks(uploader);
    expectDownloaderAt115200();
    EXPECT_EQ(read(1), Bytes{ACK});  // the version is accepted too

    port->write(upload::frame({0xEE, 0x11}));
    EXPECT_EQ(read(2), (Bytes{ACK, 0xDD}));  // the downloader would erase
    port->write(upload::frame(upload::concat(upload::concat({0xEE, 0x60}, upload::big32(0)), upload::big32(32))));
    EXPECT_EQ(read(17), upload::uploadAccepted(16));
    EXPECT_NE(commandLog().find("boot: uploader"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::test
