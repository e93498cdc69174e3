#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// How a picture fills its view: stretched to the bounds, or scaled to cover them with its
// proportions kept (the overflow is cut off when the view clips).
enum class ContentMode { scaleToFill = 0, scaleAspectFill = 2 };

// Shows a picture. Image views take no touches unless told to.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(const Rect& frame = {}) {
        return std::shared_ptr<ImageView>{new ImageView{frame}};
    }
    // A view at (0, 0) in the picture's size.
    static std::shared_ptr<ImageView> createWithImage(std::shared_ptr<Image> image);

    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) { m_contentMode = mode; }

protected:
    explicit ImageView(const Rect& frame) : View{frame} { setUserInteractionEnabled(false); }

private:
    std::shared_ptr<Image> m_image;
    ContentMode m_contentMode{ContentMode::scaleToFill};
};

} // namespace ui
