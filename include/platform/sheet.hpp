// Image sheets: one image cut into numbered frames (from 1, row-major for uniform sheets).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Texture;

// A rectangle of a sheet: position and size (content units of the sheet, or image pixels where
// a function says so).
struct FrameRect {
  double x = 0, y = 0, width = 0, height = 0;  // content units of the sheet
};

// A sheet cut into equal frames, left to right, then top to bottom.
struct UniformSheetOptions {
  double frameWidth = 0, frameHeight = 0;  // content units
  int numFrames = 0;                       // 0: every whole frame that fits
  double border = 0;                       // around every frame, content units
  double sheetContentWidth = 0;            // 0: the image's pixel size
  double sheetContentHeight = 0;
};

// An image and its frames, numbered from 1.
class ImageSheet {
 public:
  int frameCount() const { return static_cast<int>(frames_.size()); }  // frames numbered 1..frameCount()
  bool validFrame(int frame) const { return frame >= 1 && frame <= frameCount(); }  // 1-based
  // Frame size in content units; a zero rect for a frame outside the sheet.
  FrameRect frame(int frame) const;
  // The frame's rectangle in image pixels.
  FrameRect pixelFrame(int frame) const;
  const std::string& path() const { return path_; }  // the image file as given
  const std::shared_ptr<Texture>& texture() const { return texture_; }  // the whole image; newImageSheet always sets it

  // Internal: made by newImageSheet.
  ImageSheet(std::string path, std::shared_ptr<Texture> tex, std::vector<FrameRect> frames,
             double scaleX, double scaleY);

 private:
  std::string path_;
  std::shared_ptr<Texture> texture_;
  std::vector<FrameRect> frames_;  // content units
  double scaleX_ = 1, scaleY_ = 1; // pixels per content unit
};

using ImageSheetPtr = std::shared_ptr<ImageSheet>;

// Frames one uniform sheet may hold (a 8192 x 8192 image of 8 x 8 tiles).
inline constexpr long kMaxSheetFrames = 1L << 20;
// A missing image, a frame size of zero or more frames than kMaxSheetFrames print a line and
// give nullptr.
ImageSheetPtr newImageSheet(std::string_view path, const UniformSheetOptions& options);
// Explicit frames; rectangles outside the image are dropped with a line.
ImageSheetPtr newImageSheet(std::string_view path, std::vector<FrameRect> frames,
                            double sheetContentWidth = 0, double sheetContentHeight = 0);

}  // namespace platform
