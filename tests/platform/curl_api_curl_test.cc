// Opening libcurl when that fails: a file the loader cannot find asks for
// the package, and any other failure keeps the loader's own text.

#include "platform/curl_api_curl.h"

#include <string>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

TEST(LoadCurlFrom, AsksForLibcurlOnlyWhenTheFileIsMissing) {
  Result<CurlApi> missing = LoadCurlFrom("libmxarc-absent.so.4");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(
      "cannot load libmxarc-absent.so.4 (install libcurl to reach the "
      "archive service): libmxarc-absent.so.4: cannot open shared object "
      "file: No such file or directory",
      missing.error().message());

  // A file that is there but is no library.
  const std::string text_file =
      std::string(MXARC_TEST_DATA_DIR) + "/CMakeLists.txt";
  Result<CurlApi> broken = LoadCurlFrom(text_file.c_str());
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(
      "cannot load " + text_file + ": " + text_file + ": invalid ELF header",
      broken.error().message());
}

TEST(LoadCurl, OpensTheSystemsLibcurl) {
  Result<CurlApi> loaded = LoadCurl();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_NE(nullptr, loaded.value().easy_init);
}

}  // namespace
}  // namespace mxarc::platform
