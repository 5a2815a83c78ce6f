// Decode speed of the response records: builds a large list answer and a
// large details answer in memory, decodes a fresh copy of each a few times
// the way the program does (from bytes the record keeps, as a read file is)
// and prints MB/s.
// With a directory argument it also writes both documents there, so other
// tools can be timed on the same bytes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "models/messages.h"
#include "platform/memory.h"

namespace {

std::string listDocument(int rows) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n";
  for (int i = 0; i < rows; ++i) {
    out += "  <row><id>";
    out += std::to_string(100000 + i);
    out += "</id><received>2021-10-04 09:";
    out += std::to_string(10 + i % 50);
    out += ":00</received></row>\n";
  }
  out += "</response>\n";
  return out;
}

std::string viewDocument(int rows) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n";
  for (int i = 0; i < rows; ++i) {
    out += "  <row>\n    <id>" + std::to_string(i) + "</id>\n";
    out += "    <from>jürgen.weiß@example.de</from>\n";
    out += "    <to>compliance@example.com</to>\n";
    out += "    <subject>Report &amp; figures #" + std::to_string(i) +
           "</subject>\n";
    out +=
        "    <body>Hello team,\r\n\r\nplease find the figures attached.\r\n"
        "Revenue: 1 240 000 € (+4,2 %) &lt;final&gt;\r\nRegards</body>\n";
    out += "    <bodytype>text/plain</bodytype>\n";
    out += "    <attachments>true</attachments>\n";
    out += "    <received>2021-10-04 11:02:38</received>\n  </row>\n";
  }
  out += "</response>\n";
  return out;
}

// Process CPU time, which other load on the machine disturbs less than the
// wall clock.
double cpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

template <typename Response>
void measure(const char* name, const std::string& document) {
  double best = 1e30;
  double best_cpu = 1e30;
  size_t rows = 0;
  for (int round = 0; round < 5; ++round) {
    // Each round decodes a fresh copy: decoding writes decoded texts over
    // the bytes.
    const std::shared_ptr<mxarc::platform::AnswerBytes> bytes =
        mxarc::platform::AnswerBytes::Copy(document);
    Response response;
    const double cpu_start = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const mxarc::Result<void> result = response.FromXML(bytes);
    const auto stop = std::chrono::steady_clock::now();
    best_cpu = std::min(best_cpu, cpuSeconds() - cpu_start);
    if (!result.ok()) {
      std::fprintf(stderr, "%s: %s\n", name, result.error().message().c_str());
      return;
    }
    rows = response.Rows.size();
    best = std::min(best, std::chrono::duration<double>(stop - start).count());
  }
  const double mb = static_cast<double>(document.size()) / 1e6;
  std::printf(
      "%s: %zu rows, %.1f MB, best %.1f ms (%.0f MB/s), best CPU %.1f ms "
      "(%.0f MB/s)\n",
      name, rows, mb, best * 1e3, mb / best, best_cpu * 1e3, mb / best_cpu);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string list = listDocument(1000000);
  const std::string view = viewDocument(100000);
  if (argc > 1) {
    writeFile(std::string(argv[1]) + "/decode_list.xml", list);
    writeFile(std::string(argv[1]) + "/decode_view.xml", view);
  }
  measure<mxarc::models::ListMessagesResponse>("list", list);
  measure<mxarc::models::ViewMessageResponse>("view", view);
  return 0;
}
