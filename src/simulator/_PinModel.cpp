#include "simulator/_PinModel.h"

void TPinModel::SetupForChip(TMachine& machine)
{
    Model = &machine.Model;
    Entries.clear();
    const TWComponents& m = *Model;
    const std::int32_t pins = m.Pins.Pins.GetCount();
    Entries.reserve(static_cast<std::size_t>(pins));
    for (std::int32_t i = 0; i < pins; ++i) {
        TPinEntry e;
        const std::string& second = m.Pins.Pins[i].SecondName;
        if (!second.empty()) {
            const std::string xy = second.substr(1, 2);
            const std::string port = "PORT" + xy, dir = "DD" + xy, pin = "PIN" + xy;
            // Exact names; a later bit of the same name overwrites.
            for (std::int32_t b = 0; b < m.IOBits.GetCount(); ++b) {
                const std::string& name = m.IOBits[b].Name;
                if (name == port)
                    e.PortBit = b;
                if (name == dir)
                    e.DirBit = b;
                if (name == pin)
                    e.PinBit = b;
            }
        }
        e.Port.Resolve(m, e.PortBit);
        e.Dir.Resolve(m, e.DirBit);
        e.Pin.Resolve(m, e.PinBit);
        Entries.push_back(e);
    }
    machine.Interrupts.Pins = this;
    ++LevelChanges;
    Available = pins > 0;
    GroupsValid = false;
}

bool TPinModel::AdvanceWrites(std::uint32_t address) const
{
    for (const TPinEntry& e : Entries)
        if (e.Pin.Exists() && static_cast<std::uint32_t>(e.Pin.Address) == address)
            return true;
    return false;
}

void TPinModel::BuildGroups()
{
    Groups.clear();
    Singles.clear();
    const std::size_t n = Entries.size();
    for (std::uint32_t i = 0; i < n; ++i) {
        const TPinEntry& e = Entries[i];
        bool plain = !e.OutputGetter && !e.InputClaim && e.Dir.Exists() && e.Port.Exists() && e.Pin.Exists() &&
                     e.Dir.Mask == e.Pin.Mask && e.Port.Mask == e.Pin.Mask;
        // A PIN bit that another pin writes too keeps the index order.
        for (std::uint32_t j = 0; plain && j < n; ++j)
            if (j != i && Entries[j].Pin.Exists() && Entries[j].Pin.Address == e.Pin.Address &&
                Entries[j].Pin.Mask == e.Pin.Mask)
                plain = false;
        TPortGroup* group = nullptr;
        if (plain) {
            for (TPortGroup& g : Groups)
                if (g.Dir == e.Dir.Address && g.Port == e.Port.Address && g.Pin == e.Pin.Address)
                    group = &g;
            if (!group) {
                Groups.emplace_back();
                group = &Groups.back();
                group->Dir = e.Dir.Address;
                group->Port = e.Port.Address;
                group->Pin = e.Pin.Address;
            }
        }
        if (group) {
            group->Mask = static_cast<std::uint8_t>(group->Mask | e.Pin.Mask);
            group->Members.push_back(i);
        } else {
            Singles.push_back(i);
        }
    }
    GroupsValid = true;
}

void TPinModel::ForgetGroups()
{
    for (TPortGroup& g : Groups)
        g.LastDir = -1;
}

void TPinModel::Tick()
{
    if (!GroupsValid)
        BuildGroups();
    std::uint8_t* data = Data();
    for (TPortGroup& g : Groups) {
        const std::uint8_t dir = data[g.Dir], port = data[g.Port];
        if (dir != g.LastDir || port != g.LastPort) {
            for (const std::uint32_t i : g.Members)
                Classify(Entries[i], data);
            g.LastDir = dir;
            g.LastPort = port;
            g.PinBits = static_cast<std::uint8_t>(data[g.Pin] & g.Mask);
        } else {
            data[g.Pin] = static_cast<std::uint8_t>((data[g.Pin] & ~g.Mask) | g.PinBits);
        }
    }
    for (const std::uint32_t i : Singles)
        Classify(Entries[i], data);
}

std::int32_t TPinModel::Kind(TPinEntry& e, const std::uint8_t* data) const
{
    const bool claim = e.InputClaim && e.InputClaim.Function(e.InputClaim.Self);
    e.Drive = TPinDrive{};
    if (e.OutputGetter)
        e.OutputGetter.Function(e.OutputGetter.Self, e.Drive);
    if (e.Drive.Owned) {
        if (e.Drive.Enable)
            return PinPeripheralOutput;
        if (e.Dir.Exists())
            return e.Dir.Get(data) ? PinPortOutput : PinFree;
        return e.Port.Exists() ? PinPortOutput : PinFree;
    }
    if (e.Dir.Exists()) {
        if (!e.Dir.Get(data) || claim)
            return PinFree;
        return e.Drive.Enable ? PinPeripheralOutput : PinPortOutput;
    }
    if (e.Port.Exists())
        return PinPortOutput;
    return e.Drive.Enable ? PinPeripheralOutput : PinFree;
}

void TPinModel::Classify(TPinEntry& e, std::uint8_t* data)
{
    const std::uint8_t before = e.State.Level;
    ClassifyLevel(e, data);
    if (e.State.Level != before)
        ++LevelChanges;
}

void TPinModel::ClassifyLevel(TPinEntry& e, std::uint8_t* data)
{
    // A plain port pin, the most of every chip: its direction bit decides.
    if (!e.OutputGetter && !e.InputClaim && e.Dir.Exists()) {
        e.Drive = TPinDrive{};
        if (data[e.Dir.Address] & e.Dir.Mask) {
            e.State.Driven = 1;
            e.State.FromChip = 1;
            e.State.Level = e.Port.Get(data) ? 1 : 0;
            e.State.Analog = e.State.Level * AnalogMax;
        } else {
            e.State.Driven = 0;
            e.State.FromChip = 0;
        }
        e.Pin.Set(data, e.State.Level != 0);
        return;
    }
    switch (Kind(e, data)) {
    case PinFree:
        e.State.Driven = 0;
        e.State.FromChip = 0;
        break;
    case PinPortOutput:
        e.State.Driven = 1;
        e.State.Level = e.Port.Get(data) ? 1 : 0;
        e.State.Analog = e.State.Level * AnalogMax;
        e.State.FromChip = 1;
        break;
    default:
        // Kind has just asked the getter; a getter only reads its model.
        e.State.Driven = 1;
        e.State.Level = e.Drive.Level ? 1 : 0;
        e.State.Analog = e.State.Level * AnalogMax;
        e.State.FromChip = 1;
        break;
    }
    e.Pin.Set(data, e.State.Level != 0);
}

std::uint8_t TPinModel::PresentLevel(std::int32_t i) const
{
    if (!Valid(i))
        return 0;
    TPinEntry e = Entry(i);
    const std::uint8_t* data = Data();
    switch (Kind(e, data)) {
    case PinFree: return e.State.Level ? 1 : 0;
    case PinPortOutput: return e.Port.Get(data) ? 1 : 0;
    default: return e.Drive.Level ? 1 : 0;
    }
}

std::int32_t TPinModel::GetPinKind(std::int32_t i)
{
    return Valid(i) ? Kind(Entries[static_cast<std::size_t>(i)], Data()) : PinFree;
}

TPinState TPinModel::GetPinState(std::int32_t i)
{
    if (!Valid(i))
        return {};
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    Classify(e, Data());
    return e.State;
}

bool TPinModel::GetPin(std::int32_t i, TPinState& state) const
{
    if (!Valid(i))
        return false;
    state = Entry(i).State;
    return true;
}

void TPinModel::SetPinLevel(std::int32_t i, bool level)
{
    // A logic level is the analog value at either end of the range.
    SetPinAnalog(i, level ? AnalogMax : 0);
}

void TPinModel::SetPinAnalog(std::int32_t i, std::int32_t value)
{
    if (!Valid(i))
        return;
    ForgetGroups();
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    const bool level = value > Threshold;
    switch (GetPinKind(i)) {
    case PinFree:
        if (e.State.Level != (level ? 1 : 0))
            ++LevelChanges;
        e.State.Level = level ? 1 : 0;
        e.State.Analog = value;
        break;
    case PinPortOutput:
        e.Port.Set(Data(), level);
        break;
    default:
        if (e.InputSetter)
            e.InputSetter.Function(e.InputSetter.Self, level);
        break;
    }
    GetPinState(i);
}

void TPinModel::BindPeripheral(std::int32_t i, TPinOutputGetter getter, TPinInputSetter setter)
{
    if (!Valid(i))
        return;
    Entries[static_cast<std::size_t>(i)].OutputGetter = getter;
    Entries[static_cast<std::size_t>(i)].InputSetter = setter;
    GroupsValid = false;
}

void TPinModel::BindPinHook(std::int32_t i, TPinInputClaim claim)
{
    if (!Valid(i))
        return;
    Entries[static_cast<std::size_t>(i)].InputClaim = claim;
    GroupsValid = false;
}

void TPinModel::ShowAnalog(std::int32_t i)
{
    if (Valid(i))
        Entries[static_cast<std::size_t>(i)].AnalogShown = true;
}

std::string TPinModel::Caption(std::int32_t i) const
{
    if (!Valid(i) || !Model)
        return {};
    const TPinEntry& e = Entry(i);
    const TPinRecord& r = Model->Pins.Pins[i];
    const std::string xy = r.SecondName.size() > 1 ? r.SecondName.substr(1, 2) : std::string();
    std::string head;
    if (e.State.Driven)
        head = e.Drive.Enable ? r.OutputName : "Port" + xy;
    else if (e.PinBit != -1)
        head = "Pin" + xy;
    std::string inputs;
    for (const std::string& n : r.InputNames)
        if (!n.empty())
            inputs += (inputs.empty() ? "" : "/") + n;
    if (!head.empty() && !r.InputNames[0].empty())
        return head + " (" + inputs + ")";
    if (head.empty())
        return inputs;
    return head;
}

std::int32_t TPinModel::FindBySecondName(std::string_view name) const
{
    if (!Model)
        return -1;
    for (std::int32_t i = 0; i < Count(); ++i)
        if (Model->Pins.Pins[i].SecondName == name)
            return i;
    return -1;
}

std::int32_t TPinModel::FindByOutputName(std::string_view name) const
{
    if (!Model)
        return -1;
    for (std::int32_t i = 0; i < Count(); ++i)
        if (Model->Pins.Pins[i].OutputName == name)
            return i;
    return -1;
}

std::int32_t TPinModel::FindLastByInputName(std::string_view name) const
{
    std::int32_t found = -1;
    if (Model)
        for (std::int32_t i = 0; i < Count(); ++i)
            if (Model->Pins.HasName(i, name))
                found = i;
    return found;
}

bool TPinModel::ServesNoOtherInput(std::int32_t i, const std::string& name) const
{
    if (!Model || !Valid(i) || i >= Model->Pins.Pins.GetCount())
        return false;
    for (const std::string& n : Model->Pins.Pins[i].InputNames)
        if (!n.empty() && n != name)
            return false;
    return true;
}
