// Writes the saved answers that bench/run.sh times, into the directory named
// by the only argument:
//   list-small.xml  a list answer of 3 rows (start-up)
//   list-10k.xml, list-100k.xml, list-1m.xml  list answers of 10,000,
//                   100,000 and 1,000,000 rows (about 70 bytes a row)
//   view-100k.xml   a details answer of 100,000 rows (about 320 bytes a
//                   row): multi-line bodies with CR LF, subjects with
//                   non-ASCII text, entity and character references, CDATA
// The contents depend only on the row number, so every run writes the same
// bytes.

#include <cstdio>
#include <string>

namespace {

constexpr const char* kProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n";
constexpr const char* kEpilog = "</response>\n";

// "2021-10-04 09:15:00", moving on by 37 seconds a row.
void appendReceived(std::string& out, long row) {
  const long seconds = 9 * 3600 + row * 37;
  const long day = 4 + (seconds / 86400) % 27;
  const long second_of_day = seconds % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "2021-10-%02ld %02ld:%02ld:%02ld", day,
                second_of_day / 3600, second_of_day / 60 % 60,
                second_of_day % 60);
  out += text;
}

std::string listAnswer(long rows) {
  std::string out = kProlog;
  out.reserve(static_cast<size_t>(rows) * 72 + 64);
  for (long i = 0; i < rows; ++i) {
    out += "  <row><id>";
    out += std::to_string(100000 + i * 3);
    out += "</id><received>";
    appendReceived(out, i);
    out += "</received></row>\n";
  }
  out += kEpilog;
  return out;
}

constexpr const char* kSenders[] = {
    "jürgen.weiß@example.de",
    "billing@vendor.example",
    "&quot;Ana Łuk&quot; &lt;ana@example.pl&gt;",
    "山田 &lt;yamada@example.jp&gt;",
};

constexpr const char* kSubjects[] = {
    "Report Q3 – figures",
    "Invoice &lt;INV-0931&gt; &amp; terms",
    "Réunion à Zürich &#x2014; v2",
    "会議の議事録 (Protokoll)",
};

void appendViewRow(std::string& out, long i) {
  const size_t k = static_cast<size_t>(i % 4);
  out += "<row><id>";
  out += std::to_string(200000 + i);
  out += "</id><from>";
  out += kSenders[k];
  out += "</from><to>ops@example.com</to><subject>";
  out += kSubjects[k];
  out += " #";
  out += std::to_string(i);
  out += "</subject><body>";
  if (i % 2 == 0) {
    out +=
        "Hello team,\r\n\r\nfigures attached.\r\n"
        "Revenue: 1 240 000 € &lt;final&gt;\r\nJürgen";
  } else {
    out +=
        "<![CDATA[<p>Dear customer,</p>\n"
        "<p>due on 2021-11-03 & payable in €</p>]]>";
  }
  out += "</body><bodytype>";
  out += i % 2 == 0 ? "text/plain" : "text/html";
  out += "</bodytype><attachments>";
  out += i % 3 == 0 ? "true" : "false";
  out += "</attachments><received>";
  appendReceived(out, i);
  out += "</received></row>\n";
}

std::string viewAnswer(long rows) {
  std::string out = kProlog;
  out.reserve(static_cast<size_t>(rows) * 340 + 64);
  for (long i = 0; i < rows; ++i) appendViewRow(out, i);
  out += kEpilog;
  return out;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !ok) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = writeFile(dir + "/list-small.xml", listAnswer(3));
  ok = ok && writeFile(dir + "/list-10k.xml", listAnswer(10000));
  ok = ok && writeFile(dir + "/list-100k.xml", listAnswer(100000));
  ok = ok && writeFile(dir + "/list-1m.xml", listAnswer(1000000));
  ok = ok && writeFile(dir + "/view-100k.xml", viewAnswer(100000));
  return ok ? 0 : 1;
}
