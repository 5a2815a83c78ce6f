#include <gtest/gtest.h>

#include "commands/commands.h"
#include "fakes/console_fake.h"
#include "models/messages.h"

namespace mxarc::commands {
namespace {

// Empty fields are views without bytes (a null data pointer). The body
// blocks must write them without handing that pointer to memcpy, which the
// undefined-behaviour sanitizer stops on even for a length of 0.
TEST(ViewMessageBlocks, PrintsFieldsWithoutAnyBytes) {
  models::ViewMessageResponse response;
  models::ViewMessageResponseRow row;
  row.ID = 42;
  row.From = std::string_view("a");
  response.Rows.push_back(row);
  ViewMessageCmd cmd;
  cmd.IncludeBody = true;
  fakes::CapturingConsole console;

  cmd.RenderTable(response, console, text::EastAsianMode::kOff);

  EXPECT_EQ(
      "ID:  42\n"
      "From:  a\n"
      "To:  \n"
      "Subject:  \n"
      "Attachments:  No\n"
      "Received:  \n"
      "Body Type:  \n"
      "\n"
      "-------CONTENT START------- \n"
      "\n"
      "-------CONTENT END------- \n",
      console.out());
  EXPECT_EQ("", console.err());
}

}  // namespace
}  // namespace mxarc::commands
