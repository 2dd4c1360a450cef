#pragma once

namespace zel {

// Points a window's global (MainForm, POForm, ...) at the window while it lives. A member
// declared last in the class: it sets the global once the other members are made and clears
// it before they go, unless a newer window of the same class has taken it meanwhile.
template <class T>
class GlobalInstance {
public:
    GlobalInstance(T *&global, T *self) : global_(global), self_(self) { global_ = self; }
    ~GlobalInstance()
    {
        if (global_ == self_)
            global_ = nullptr;
    }
    GlobalInstance(const GlobalInstance &) = delete;
    GlobalInstance &operator=(const GlobalInstance &) = delete;

private:
    T *&global_;
    T *self_;
};

}  // namespace zel
