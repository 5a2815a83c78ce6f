#include "xml/index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml/plain_index.h"

namespace mxarc::xml {
namespace {

using plain::firstBad;
using plain::isMark;
using plain::isNameByte;
using plain::isPrintable;
using plain::plainMarks;

// ---- The program's first stage, with one kernel.

std::vector<Index::Kernel> kernels() {
  std::vector<Index::Kernel> all;
  for (const Index::Kernel kernel :
       {Index::Kernel::kPlain, Index::Kernel::kSse2, Index::Kernel::kAvx2}) {
    if (index_internal::Runs(kernel)) all.push_back(kernel);
  }
  return all;
}

std::vector<size_t> indexMarks(std::string_view document,
                               Index::Kernel kernel) {
  Index index(document, kernel);
  std::vector<size_t> marks;
  for (size_t from = 0;;) {
    const size_t mark = index.Next(from);
    if (mark >= document.size()) break;
    marks.push_back(mark);
    if (!isMark(static_cast<unsigned char>(document[mark]))) break;  // bad
    from = mark + 1;
  }
  return marks;
}

void expectSameMarks(std::string_view document) {
  const std::vector<size_t> plain = plainMarks(document);
  for (const Index::Kernel kernel : kernels()) {
    SCOPED_TRACE(static_cast<int>(kernel));
    EXPECT_EQ(plain, indexMarks(document, kernel));
  }
}

TEST(XmlIndex, FindsEveryMarkAndStopsAtTheFirstBadCharacter) {
  EXPECT_EQ((std::vector<size_t>{0, 2, 4, 5, 7, 8, 9}),
            indexMarks("<a&b]]>\r<\xFF<", Index::Kernel::kPlain));
  EXPECT_EQ(std::vector<size_t>{}, indexMarks("", Index::Kernel::kPlain));
  // An answer of no bytes, as a body that never came holds it.
  expectSameMarks(std::string_view());
  EXPECT_EQ(std::vector<size_t>{3},
            indexMarks("abc\x01<", Index::Kernel::kPlain));
}

// Every byte value, alone in a run of letters, at every place across two
// block boundaries and at the end of the document.
TEST(XmlIndex, EveryKernelFindsEveryByteAtEveryPlace) {
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 140; ++at) {
      std::string document(140, 'x');
      document[at] = static_cast<char>(c);
      SCOPED_TRACE(testing::Message() << "byte " << c << " at " << at);
      expectSameMarks(document);
      expectSameMarks(document.substr(0, at + 1));
    }
  }
}

// Every two-byte sequence that starts past ASCII, and every three-byte one
// with a lead of the three-byte kind, where a block boundary cuts it, with
// what follows: valid characters, truncated and overlong ones, surrogates,
// U+FFFE and U+FFFF.
TEST(XmlIndex, EveryKernelChecksUtf8AcrossBlockBoundaries) {
  for (int first = 0x80; first < 0x100; ++first) {
    for (int second = 0; second < 0x100; ++second) {
      for (const size_t at : {62, 63, 64}) {
        std::string document(at, 'x');
        document += static_cast<char>(first);
        document += static_cast<char>(second);
        document += "<y\xC3\xA9";
        const std::vector<size_t> plain = plainMarks(document);
        for (const Index::Kernel kernel : kernels()) {
          ASSERT_EQ(plain, indexMarks(document, kernel))
              << first << " " << second << " at " << at;
        }
      }
    }
  }
  for (int first = 0xE0; first < 0xF0; ++first) {
    for (int second = 0x7F; second <= 0xC0; ++second) {
      for (int third = 0; third < 0x100; ++third) {
        std::string document(62, 'x');
        document += static_cast<char>(first);
        document += static_cast<char>(second);
        document += static_cast<char>(third);
        document += "&";
        const std::vector<size_t> plain = plainMarks(document);
        for (const Index::Kernel kernel : kernels()) {
          ASSERT_EQ(plain, indexMarks(document, kernel))
              << first << " " << second << " " << third;
        }
      }
    }
  }
}

// U+FFFE and U+FFFF, and U+FFFD, which is good, at every place in two
// blocks: the kernels look at whatever part of a block they take at once.
TEST(XmlIndex, EveryKernelFindsTheNonCharactersAnywhere) {
  for (const std::string_view c :
       {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xBF\xBD"}) {
    for (size_t at = 0; at < 130; ++at) {
      const std::string document =
          std::string(at, 'x') + std::string(c) + std::string(64, 'y') + "<";
      const std::vector<size_t> plain = plainMarks(document);
      for (const Index::Kernel kernel : kernels()) {
        ASSERT_EQ(plain, indexMarks(document, kernel)) << at;
      }
    }
  }
}

TEST(XmlIndex, EveryKernelChecksFourByteCharacters) {
  const int seconds[] = {0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0};
  const int rests[] = {0x41, 0x80, 0xBF, 0xC2};
  for (int first = 0xF0; first < 0x100; ++first) {
    for (const int second : seconds) {
      for (const int third : rests) {
        for (const int fourth : rests) {
          for (size_t at = 60; at <= 64; ++at) {
            std::string document(at, 'x');
            for (const int c : {first, second, third, fourth}) {
              document += static_cast<char>(c);
            }
            document += "]";
            const std::vector<size_t> plain = plainMarks(document);
            for (const Index::Kernel kernel : kernels()) {
              ASSERT_EQ(plain, indexMarks(document, kernel))
                  << first << " " << second << " " << third << " " << fourth
                  << " at " << at;
            }
          }
        }
      }
    }
  }
}

// Marks and faults past the first chunk of 64 KiB, and a character cut by
// the end of the document.
TEST(XmlIndex, ReadsChunkAfterChunk) {
  std::string document;
  for (size_t i = 0; i < 200000; ++i) {
    document += i % 997 == 0 ? '<' : i % 1013 == 0 ? '&' : 'x';
  }
  expectSameMarks(document);
  expectSameMarks(document + "\xE2\x82");
  std::string far = document;
  far[150000] = '\x02';
  expectSameMarks(far);
  // A three-byte character cut by the chunk boundary, good and bad.
  std::string across(65535, 'x');
  expectSameMarks(across + "\xE2\x82\xAC<");
  expectSameMarks(across + "\xE2\x28\xAC<");
}

// Marks asked for from a place the index has moved past: the marks between
// were asked for already, so the next one is still found.
TEST(XmlIndex, AnswersFromBeforeTheCurrentChunk) {
  std::string document(200000, 'x');
  document[10] = '<';
  document[190000] = '&';
  for (const Index::Kernel kernel : kernels()) {
    Index index(document, kernel);
    EXPECT_EQ(10u, index.Next(0));
    EXPECT_EQ(190000u, index.Next(11));
    EXPECT_EQ(190000u, index.Next(100));
    EXPECT_EQ(std::string_view::npos, index.BadBefore(200000));
    EXPECT_EQ(200000u, index.Next(190001));
  }
  std::string bad = document;
  bad[150000] = '\xFF';
  for (const Index::Kernel kernel : kernels()) {
    Index index(bad, kernel);
    EXPECT_EQ(10u, index.Next(0));
    EXPECT_EQ(150000u, index.BadBefore(160000));
    EXPECT_EQ(150000u, index.Next(11));
  }
}

TEST(XmlIndex, KnowsWhereTextsArePrintableAndMarksAndNamesEnd) {
  std::string mixed;
  for (size_t i = 0; i < 300; ++i) {
    const char kinds[] = "aZ0-._ <\t\x7F~\xC3\xA9:";
    mixed += kinds[(i * 7) % (sizeof kinds - 1)];
  }
  // Long runs of name bytes, with a mark and a line feed far apart, the
  // line feed after the mark and before it.
  std::string sparse(300, 'x');
  sparse[100] = '<';
  sparse[230] = '\n';
  std::string late(300, 'x');
  late[30] = '\n';
  late[150] = '<';
  for (const std::string& document : {mixed, sparse, late}) {
    for (const Index::Kernel kernel : kernels()) {
      SCOPED_TRACE(static_cast<int>(kernel));
      Index index(document, kernel);
      index.Next(0);
      for (size_t begin = 0; begin < document.size(); ++begin) {
        size_t name_end = begin;
        while (name_end < document.size() &&
               isNameByte(static_cast<unsigned char>(document[name_end]))) {
          ++name_end;
        }
        ASSERT_EQ(name_end,
                  PlainNameEnd(document.data(), begin, document.size()))
            << begin;
        // The next mark: always found within the chunk.
        size_t mark = begin;
        while (mark < document.size() &&
               !isMark(static_cast<unsigned char>(document[mark]))) {
          ++mark;
        }
        const size_t in_chunk = index.window().NextInChunk(begin);
        ASSERT_EQ(mark < document.size() ? mark : std::string_view::npos,
                  in_chunk)
            << begin;
        // The same mark, with whether the bytes before it are printable.
        bool clean = true;
        for (size_t i = begin; i < mark && i < document.size(); ++i) {
          clean = clean && isPrintable(static_cast<unsigned char>(document[i]));
        }
        bool found_clean = !clean;
        ASSERT_EQ(in_chunk, index.window().NextMark(begin, &found_clean))
            << begin;
        ASSERT_EQ(in_chunk != std::string_view::npos && clean, found_clean)
            << begin;
        for (size_t end = begin; end <= document.size() && end < begin + 140;
             ++end) {
          bool printable = true;
          for (size_t i = begin; i < end; ++i) {
            printable = printable &&
                        isPrintable(static_cast<unsigned char>(document[i]));
          }
          // The index may not know; when it says printable, it is.
          if (index.Printable(begin, end)) {
            ASSERT_TRUE(printable) << begin << " " << end;
          } else if (printable) {
            ADD_FAILURE() << "printable [" << begin << ", " << end
                          << ") in the indexed chunk not known";
          }
        }
      }
    }
  }
}

TEST(XmlIndex, FindsEitherOfTwoBytes) {
  // Every length, start and place of the byte found, held to a byte loop:
  // the last bytes of a text are looked at apart from the rest.
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t at = 0; at <= size; ++at) {
      std::string text(size, 'x');
      if (at < size) text[at] = at % 2 == 0 ? '\r' : '&';
      for (size_t from = 0; from <= size; ++from) {
        size_t expected = from;
        while (expected < size && text[expected] != '&' &&
               text[expected] != '\r') {
          ++expected;
        }
        EXPECT_EQ(expected,
                  FindEither(text.data(), from, text.size(), '&', '\r'))
            << size << " " << at << " " << from;
      }
    }
  }
}

// The kernels' own answer for a run of blocks: whether it holds a fault,
// given three bytes of context before it, held to the plain kernel over
// blocks of every byte and of bad and good characters.
TEST(XmlIndex, EveryKernelFlagsTheSameBlocks) {
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 128; ++at) {
      std::string buffer(3 + 128, 'x');
      buffer[3 + at] = static_cast<char>(c);
      uint64_t marks[2][2];
      uint64_t printable[2][2];
      const bool plain = index_internal::IndexBlocksPlain(
          buffer.data() + 3, 2, {marks[0], printable[0]});
      for (const Index::Kernel kernel : kernels()) {
        const bool faulty = index_internal::KernelFor(kernel)(
            buffer.data() + 3, 2, {marks[1], printable[1]});
        // A byte past ASCII at the very end may show its fault only with
        // the bytes after it: that is left to the next block's check.
        if (!(c >= 0x80 && at == 127)) {
          ASSERT_EQ(plain, faulty) << c << " at " << at;
        }
        for (size_t w = 0; w < 2; ++w) {
          ASSERT_EQ(marks[0][w], marks[1][w]);
          ASSERT_EQ(printable[0][w], printable[1][w]);
        }
      }
      // Past ASCII a lone byte is never a whole character, but a lead byte
      // that the end of the blocks cuts off is left to the next block;
      // below, only the controls other than tab, line feed and carriage
      // return are faults.
      const bool lead = c >= 0xC2 && c <= 0xF4;
      const bool expected = (c >= 0x80 && !(lead && at == 127)) ||
                            (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
      ASSERT_EQ(expected, plain) << c;
    }
  }
}

}  // namespace
}  // namespace mxarc::xml
