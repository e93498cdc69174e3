#pragma once

#include "platform/mapkit/Annotation.h"

#include <string>
#include <vector>

namespace mapkit {

class ObservableAnnotation;

// Hears what changed in an annotation it watches.
class AnnotationObserver {
public:
    virtual ~AnnotationObserver() = default;
    // The keys announced in one outermost group of change notices, in the order first announced.
    virtual void annotationDidChangeValuesForKeys(ObservableAnnotation& annotation,
                                                  const std::vector<std::string>& keys) = 0;
};

// An annotation whose coordinate, title or subtitle may change while a map shows it. Each change
// is announced by willChangeValueForKey before and didChangeValueForKey after it, with the key
// "coordinate", "title" or "subtitle". Announcements nest: the observers hear once, when the
// outermost did-change ends, with every key announced inside it, so a map that is told of a new
// title and a new place together moves and dresses the pin once. A did-change without a
// will-change is a group of its own. Main thread only.
class ObservableAnnotation : public Annotation {
public:
    ObservableAnnotation(const ObservableAnnotation&) = delete;
    ObservableAnnotation& operator=(const ObservableAnnotation&) = delete;

    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);

    // Observers are not owned: each removes itself before it goes. Adding one twice adds it once.
    void addObserver(AnnotationObserver* observer);
    void removeObserver(AnnotationObserver* observer);

protected:
    ObservableAnnotation() = default;

private:
    void note(const std::string& key);

    std::vector<AnnotationObserver*> m_observers;
    std::vector<std::string> m_changedKeys;
    int m_depth{0};
};

} // namespace mapkit
