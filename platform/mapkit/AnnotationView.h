#pragma once

#include "platform/mapkit/Annotation.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace mapkit {

class MapView;

// What a map draws for an annotation: a picture centred on the annotation's place, and, while
// selected, a callout with the title and subtitle of the view's own annotation, when it may
// show one and there is a title. A view without a picture is drawn as the platform's own marker
// (a dot for the user's position, a pin for anything else). Tapping the view selects it.
// Views are plain data: the shell draws them. Main thread only.
class AnnotationView : public ui::View {
public:
    enum class Marker { picture, pin, userLocation };

    static std::shared_ptr<AnnotationView> create(std::shared_ptr<Annotation> annotation,
                                                  std::string reuseIdentifier);

    // What the callout tells of. The map places the view by the annotation it showed the view
    // for, which need not be this one.
    const std::shared_ptr<Annotation>& annotation() const { return m_annotation; }
    void setAnnotation(std::shared_ptr<Annotation> annotation) {
        m_annotation = std::move(annotation);
    }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // Setting a picture sizes the view to it, about its centre.
    const std::shared_ptr<ui::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<ui::Image> image);

    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool canShowCallout) { m_canShowCallout = canShowCallout; }
    bool isSelected() const { return m_selected; }
    // The callout's texts, when one is shown now.
    bool showsCallout() const;

    Marker marker() const { return m_marker; }

protected:
    AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

private:
    friend class MapView;

    // The platform's own marker, for an annotation the map's delegate gives no view for.
    static std::shared_ptr<AnnotationView> createMarker(std::shared_ptr<Annotation> annotation,
                                                        Marker marker);
    static void addTapRecognizer(const std::shared_ptr<AnnotationView>& view);
    void tapped();

    std::shared_ptr<Annotation> m_annotation;
    std::string m_reuseIdentifier;
    std::shared_ptr<ui::Image> m_image;
    bool m_canShowCallout{false};
    bool m_selected{false};
    Marker m_marker{Marker::picture};
    bool m_tapRecognizerAdded{false};
    // The map that shows the view, set while it does.
    std::weak_ptr<MapView> m_map;
};

} // namespace mapkit
