// Components: owned, named parts of a form.
#pragma once

#include "System.h"

#include <memory>
#include <vector>

class TComponent : public TObject {
public:
    explicit TComponent(TComponent *AOwner);
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *Owner() const { return FOwner; }
    const AnsiString &Name() const { return FName; }
    void SetName(const AnsiString &Value) { FName = Value; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent *Components(int Index) const { return FComponents.at(Index); }
    TComponent *FindComponent(const AnsiString &AName) const;

    // The class name the description gave it.
    const std::string &ClassName() const { return FClassName; }
    void SetClassName(std::string Value) { FClassName = std::move(Value); }

    // Set while a description is being read into the component.
    bool Loading() const { return FLoading; }
    void SetLoading(bool Value) { FLoading = Value; }

protected:
    // Owned components go in reverse order of their creation.
    void DestroyComponents();
    // Lets go of owned components without destroying them, for the end of the process.
    void ForgetComponents() { FComponents.clear(); }

private:
    TComponent *FOwner;
    AnsiString FName;
    bool FLoading = false;
    std::string FClassName;
    std::vector<TComponent *> FComponents;
};
