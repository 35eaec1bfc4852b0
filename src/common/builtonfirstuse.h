#pragma once

namespace kesp {

// A window whose controls are made when it is first shown or first asked for: the
// program makes all its windows at start, and most are never opened in a session.
// Window is the Qt window class it derives from.
template<class Window> class BuiltOnFirstUse : public Window
{
public:
    // OnFirstUse leaves the controls unbuilt until they are first needed; a window built
    // at once calls ensureBuilt() at the end of its own constructor.
    enum class Build { Now, OnFirstUse };

    using Window::Window;

    // Builds the controls if they are not built yet.
    void ensureBuilt()
    {
        if (m_built)
            return;
        m_built = true;
        buildControls();
    }
    bool isBuilt() const { return m_built; }

    void setVisible(bool visible) override
    {
        if (visible)
            ensureBuilt();
        Window::setVisible(visible);
    }

protected:
    // The window's controls and their connections; called once.
    virtual void buildControls() = 0;

private:
    bool m_built = false;
};

} // namespace kesp
