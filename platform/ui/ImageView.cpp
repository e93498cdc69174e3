#include "platform/ui/ImageView.h"

namespace ui {

std::shared_ptr<ImageView> ImageView::createWithImage(std::shared_ptr<Image> image) {
    const Size size = image ? image->size() : Size{};
    auto view = create(Rect{Point{}, size});
    view->setImage(std::move(image));
    return view;
}

} // namespace ui
