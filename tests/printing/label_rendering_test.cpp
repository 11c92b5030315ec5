// Renders fitted labels with pdftoppm and looks where a corner marker landed.

#include <gtest/gtest.h>

#include <string>

#include "printing/label_pdf.hpp"
#include "printing_test_support.hpp"

namespace varnoket::printing {
namespace {

struct Gray {
  int width = 0, height = 0;
  std::string pixels;
  // x from the left, y from the bottom, as PDF counts.
  bool dark(int x, int y) const {
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>((height - 1 - y) * width + x)]) < 128;
  }
};

Gray render(const std::string& pdf) {
  testing::TempDir dir;
  testing::write_file(dir.path() / "label.pdf", pdf);
  auto prefix = (dir.path() / "page").string();
  auto run =
      run_process({"pdftoppm", "-r", "72", "-gray", "-singlefile", (dir.path() / "label.pdf").string(), prefix}, {});
  EXPECT_TRUE(run.ok() && run->success()) << (run.ok() ? run->err : run.error());
  std::string pgm = testing::read_file(prefix + ".pgm");
  // P5 header: magic, width, height, maxval, one white-space byte.
  Gray g;
  std::size_t pos = 0;
  auto next_token = [&] {
    while (pos < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[pos]))) ++pos;
    std::size_t start = pos;
    while (pos < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[pos]))) ++pos;
    return pgm.substr(start, pos - start);
  };
  EXPECT_EQ(next_token(), "P5");
  g.width = std::stoi(next_token());
  g.height = std::stoi(next_token());
  next_token();
  g.pixels = pgm.substr(pos + 1);
  EXPECT_EQ(g.pixels.size(), static_cast<std::size_t>(g.width * g.height));
  return g;
}

// A wide page whose only mark is a square in its lower left corner.
const std::string kMarkedPage = testing::one_page_pdf("/MediaBox [0 0 200 100]", "", "0 0 30 30 re f");

TEST(LabelRendering, CornerMarkerFollowsTheTurn) {
  struct Case {
    int angle;
    bool left, bottom;
  };
  // Counter-clockwise turns carry the lower left corner round the label.
  const Case cases[] = {{0, true, true}, {90, false, true}, {180, false, false}, {270, true, false}};
  for (const auto& c : cases) {
    auto out = fit_label_pdf(kMarkedPage, c.angle, FitMode::Fill, 58, 40);
    ASSERT_TRUE(out.ok()) << out.error();
    Gray g = render(*out);
    ASSERT_NEAR(g.width, 164, 1);
    ASSERT_NEAR(g.height, 113, 1);
    const int xs[2] = {4, g.width - 5}, ys[2] = {4, g.height - 5};
    for (int xi = 0; xi < 2; ++xi) {
      for (int yi = 0; yi < 2; ++yi) {
        bool expected = (xi == 0) == c.left && (yi == 0) == c.bottom;
        EXPECT_EQ(g.dark(xs[xi], ys[yi]), expected) << "angle " << c.angle << " corner " << xi << yi;
      }
    }
  }
}

// The dark corner of a rendering: 0 lower left, then counter-clockwise
// (1 lower right, 2 upper right, 3 upper left); -1 unless exactly one is dark.
int dark_corner(const Gray& g) {
  const int x[4] = {4, g.width - 5, g.width - 5, 4}, y[4] = {4, 4, g.height - 5, g.height - 5};
  int found = -1;
  for (int i = 0; i < 4; ++i) {
    if (!g.dark(x[i], y[i])) continue;
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

// A page that carries /Rotate is fitted as every viewer shows it (pdftoppm
// turns it the same way), then turned by the requested angle.
TEST(LabelRendering, RotatedSourcePageKeepsItsViewedOrientation) {
  for (int rotate : {90, 180, 270}) {
    // A tall page with a mark in its lower left corner; /Rotate 90 or 270
    // makes it wide on screen.
    const std::string page =
        testing::one_page_pdf("/MediaBox [0 0 100 200] /Rotate " + std::to_string(rotate), "", "0 0 30 30 re f");
    const int shown = dark_corner(render(page));
    ASSERT_GE(shown, 0) << rotate;
    for (int angle : {0, 90, 180, 270}) {
      auto out = fit_label_pdf(page, angle, FitMode::Fill, 58, 40);
      ASSERT_TRUE(out.ok()) << out.error();
      EXPECT_EQ(dark_corner(render(*out)), (shown + angle / 90) % 4) << "/Rotate " << rotate << ", turn " << angle;
    }
  }
}

TEST(LabelRendering, OffsetsMoveTheMarkerRightAndUp) {
  LabelFormat f;
  f.width_mm = 58;
  f.height_mm = 40;
  f.fit_mode = "fill";
  Gray plain = render(prepare_label_pdf(kMarkedPage, f).value());
  f.offset_x_mm = 10;
  f.offset_y_mm = 5;
  Gray moved = render(prepare_label_pdf(kMarkedPage, f).value());
  // Marker: 30 x 30 points scaled to about 25 x 34 pixels. 10 mm is about
  // 28 pixels and 5 mm about 14.
  EXPECT_TRUE(plain.dark(3, 3));
  EXPECT_FALSE(plain.dark(40, 30));
  EXPECT_FALSE(moved.dark(3, 3));
  EXPECT_TRUE(moved.dark(31, 17));
  EXPECT_TRUE(moved.dark(50, 45));
  EXPECT_FALSE(moved.dark(56, 52));
}

}  // namespace
}  // namespace varnoket::printing
