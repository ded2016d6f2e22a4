#pragma once
// Qt looks at its runtime folder ($XDG_RUNTIME_DIR) as the application
// starts, to learn whether the program runs in a sandbox; it cannot be told
// not to. It checks the folder anew, and where the folder fails that check
// at that moment (its rights changed since the run chose it), it warns on
// standard error and makes a folder of its own in the shared temporary
// folder. For the object's life, Qt's look goes to a folder of its own
// inside the run's runtime folder instead: Qt makes it (0700) as it looks,
// and the object removes it. Whatever the run's folder does meanwhile, Qt's
// look then passes, says nothing and leaves nothing. Without a runtime
// folder named, or where a Wayland display is to be found in it (never on
// the offscreen platform, which looks for none), nothing changes. Held
// only while nothing is started that would keep the name.
#include <optional>
#include <string>

class QtRuntimeFolder {
public:
    QtRuntimeFolder();
    // The variable is given back as it was, and the folder Qt made removed.
    ~QtRuntimeFolder();
    QtRuntimeFolder(const QtRuntimeFolder&) = delete;
    QtRuntimeFolder& operator=(const QtRuntimeFolder&) = delete;

private:
    std::optional<std::string> m_before;
    std::string m_folder;
    bool m_wasThere = false;
};
