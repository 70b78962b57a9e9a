// The preview page as text: one file with every element of the plugin's table,
// every write to its last digit, and nothing a scenario's words or a file name
// can break out of. How it plays is tested in a browser (preview_browser_test.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scenario.h"
#include "timeline.h"

namespace Orlendi::Play {
namespace {

constexpr std::int64_t Ms = NsPerMs;
constexpr std::int64_t S = NsPerSecond;

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The page's data: the text of its JSON element.
std::string Data(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"play-data\">";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("</script>", start);
  return page.substr(start + open.size(), end - start - open.size());
}

Timeline FadingTimeline() {
  Timeline timeline;
  timeline.title = "fade.scenario";
  timeline.end = 12 * S;
  timeline.events.push_back({11 * S, 2, "combat on"});
  timeline.lanes[2].initialAlpha = 0.0f;
  RecordMove(timeline, 2, 11'072 * Ms, 1.0f / 9, 1.0f, 150 * Ms, "combat", "combat");
  timeline.lanes[2].writes = {{11'072 * Ms, 1.0f / 9}, {11'088 * Ms, 2.0f / 9}, {11'104 * Ms, 1.0f}};
  ContinueFade(timeline, 2, 11'088 * Ms, 2.0f / 9);
  ContinueFade(timeline, 2, 11'104 * Ms, 1.0f);
  return timeline;
}

TEST(TimelineHtml, OnePageWithEveryElementOfThePluginsTable) {
  const std::string page = RenderTimelineHtml(FadingTimeline());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_EQ(Count(page, "class=\"shape "), static_cast<int>(HudElements.size()));
  for (const HudElementInfo& info : HudElements) {
    const std::string name = info.name;
    // Drawn on the screen, named beside its causes, and in the data.
    EXPECT_EQ(Count(page, "data-element=\"" + name + "\""), 2) << name;
    EXPECT_EQ(Count(Data(page), "\"name\":\"" + name + "\""), 1) << name;
  }
  // Its style and script are inline and it names nothing outside itself.
  for (const char* outside : {"http:", "https:", "src=", "href=", "url(", "@import", "<link", "<img"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_EQ(Count(page, "<script"), 2);
  EXPECT_EQ(Count(page, "</script>"), 2);
}

TEST(TimelineHtml, KeepsEveryWriteToItsLastDigitAndTheChangesAsTheTextSaysThem) {
  Timeline timeline = FadingTimeline();
  timeline.lanes[4].writes = {{10'500 * Ms, std::nanf("")}, {10'516 * Ms, INFINITY}};
  const std::string data = Data(RenderTimelineHtml(timeline));
  EXPECT_NE(data.find("\"writes\":[[11072000000,0.111111112],[11088000000,0.222222224],[11104000000,1]]"),
            std::string::npos)
      << data;
  // A value JSON has no number for is null, never "nan" or "inf".
  EXPECT_NE(data.find("\"writes\":[[10500000000,null],[10516000000,null]]"), std::string::npos) << data;
  // The cause that says what the state says is not said twice.
  EXPECT_NE(data.find("{\"time\":11072000000,\"kind\":\"fade\",\"word\":\"shown (1)\",\"state\":\"combat\","
                      "\"cause\":\"\",\"note\":\"fade 0 to 1, arrived 11.104s\",\"byHand\":false,"
                      "\"lastStep\":11104000000}"),
            std::string::npos)
      << data;
  EXPECT_NE(data.find("\"end\":12000000000"), std::string::npos);
}

// The meters as the game held them and the buttons' menu as it opened and
// closed: what the page draws beside the writes.
TEST(TimelineHtml, CarriesTheMetersAndWhenEachMenuIsOpen) {
  Timeline timeline = FadingTimeline();
  timeline.meters = {{0, 100, 100, 100, -1}, {11 * S, 30.5f, 100, 12, 20}};
  constexpr auto ButtonBar = static_cast<std::size_t>(HudElement::ButtonBar);
  timeline.lanes[ButtonBar].menuOpenAtStart = false;
  timeline.lanes[ButtonBar].menu = {{10 * S, true}, {11 * S, false}};
  const std::string data = Data(RenderTimelineHtml(timeline));
  EXPECT_NE(data.find("\"meters\":[[0,100,100,100,-1],[11000000000,30.5,100,12,20]]"), std::string::npos)
      << data;
  EXPECT_NE(
      data.find(
          "{\"name\":\"ButtonBar\",\"initial\":1,\"initialWord\":\"shown (1)\",\"menuName\":\"SitWaitMenu\","
          "\"menuOpen\":false,\"menu\":[[10000000000,true],[11000000000,false]],"),
      std::string::npos)
      << data;
  EXPECT_NE(data.find("{\"time\":11000000000,\"line\":2,\"text\":\"combat on\"}"), std::string::npos);
}

TEST(TimelineHtml, NoTextEndsTheScriptOrTheMarkup) {
  Timeline timeline = FadingTimeline();
  const std::string hostile = "</script><script>alert(\"x\")</script> & \\ <u>\n\x01";
  timeline.title = hostile;
  timeline.gameFolder = hostile;
  timeline.iniFiles = {"Orlendi.ini"};
  timeline.notes.push_back(hostile);
  timeline.events.push_back({11 * S, 3, hostile});
  timeline.boxes.push_back({11 * S, hostile, hostile, true, false});
  timeline.sounds.push_back({11 * S, hostile, hostile});
  RecordStill(timeline, 0, 11 * S, hostile, hostile + "!");
  const std::string page = RenderTimelineHtml(timeline);
  EXPECT_EQ(Count(page, "</script>"), 2);
  EXPECT_EQ(Count(page, "<script"), 2);
  EXPECT_EQ(page.find("<u>"), std::string::npos);
  EXPECT_EQ(page.find('\x01'), std::string::npos);
  const std::string data = Data(page);
  EXPECT_NE(
      data.find(
          "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(\\\"x\\\")\\u003c/script\\u003e \\u0026 \\\\ "
          "\\u003cu\\u003e\\n\\u0001\""),
      std::string::npos)
      << data;
  EXPECT_NE(page.find("<title>Orlendi preview: &lt;/script&gt;&lt;script&gt;alert(&quot;x&quot;)"),
            std::string::npos);
}

TEST(TimelineHtml, IsTheSameEveryTimeAndPlaysAnEmptyTimeline) {
  const Timeline timeline = FadingTimeline();
  EXPECT_EQ(RenderTimelineHtml(timeline), RenderTimelineHtml(timeline));
  const std::string empty = Data(RenderTimelineHtml(Timeline{}));
  EXPECT_NE(empty.find("\"end\":0,"), std::string::npos);
  EXPECT_NE(empty.find("\"events\":[],\n\"boxes\":[],\n\"sounds\":[],\n\"meters\":[],\n\"gameEnded\":null}"),
            std::string::npos)
      << empty;
}

}  // namespace
}  // namespace Orlendi::Play
