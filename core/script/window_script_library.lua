-- The window script's library: constants, the globals through which dialogs
-- are described, the dialog driver that opens modal windows and waits for
-- messages, wrappers that put defaults in front of the engine functions whose
-- names begin with "_", and hooks that a game may replace. It runs once, when
-- the window script starts, after the engine functions exist.

-- Text alignment, button kinds and layout.
kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

-- Message types.
kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kLowMemoryWarning = 13
kUserMessageBase = 1000

kTimePause = -1
kTimeDefault = -2

-- Game-state and setting keys.
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kCheatMode = "cheatmode"
kComputerId = "computerid"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- State.
gDeferredCommand = nil
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
gAnimData = {}

-- Unloads that wait for Flush.
local delayedUnloads = {}

function Color(r, g, b, a)
    return { r / 255, g / 255, b / 255, (a or 255) / 255 }
end

function FColor(r, g, b, a)
    return { r, g, b, a or 1 }
end

function Push(w)
    table.insert(gParent, 1, w)
end

function Pop()
    table.remove(gParent, 1)
end

function DoWindow(t)
    t.beginGroup = gBeginGroup
    gBeginGroup = 0
    GenericCreate(t)
    MakeDialog(t)
    PopWindow()
end

function MakeDialog(t)
    local kept = gCurrentDefaultStyle
    if t.name and t.name ~= "" then
        SetWindowName(t.name)
    end
    for i = 1, table.getn(t) do
        local element = t[i]
        if type(element) == "function" then
            element()
        end
    end
    typename = t.typename
    SetDefaultStyle(kept)
    if typename then
        PostCreate(t, typename)
    end
end

-- Called by every class function.
function Creating(name, t)
end

function SetBeginGroup()
    gBeginGroup = 1
end

function BeginGroup()
    return function() SetBeginGroup() end
end

function GetTag(t, key, inherited)
    local value = t[key]
    if value ~= nil and value ~= false then
        return value
    end
    if not inherited then
        return GetTag(gCurrentDefaultStyle, key, true)
    end
    if t.parent then
        return GetTag(t.parent, key, true)
    end
    return nil
end

function SetDefaultStyle(s)
    gCurrentDefaultStyle = s
end

function SetStyle(s)
    return function() SetDefaultStyle(s) end
end

function AppendStyle(s)
    return function()
        s.parent = gCurrentDefaultStyle
        gCurrentDefaultStyle = s
    end
end

function ModifyStyle(s)
    return function()
        for key, value in pairs(s) do
            gCurrentDefaultStyle[key] = value
        end
    end
end

function PopStyle()
    return function()
        if gCurrentDefaultStyle.parent then
            gCurrentDefaultStyle = gCurrentDefaultStyle.parent
        end
    end
end

function SetFocus(name)
    RealSetFocus(name)
end

function SetDefault(x)
    return function() end
end

function DistributeX(n)
    divisor = n + 1
    d = {}
    for i = 1, n do
        d[i] = i / divisor * gDialogWidth
    end
    return d
end

function DistributeY(n)
    local t = {}
    for i = 1, n do
        t[i] = i / (n + 1) * gDialogHeight
    end
    return t
end

function WaitForCloseMessage(name)
    while true do
        local m = WaitForMessage()
        if m ~= nil then
            gLastMessage = m
            if m.type == kModalClosed then
                if m.name == name then
                    return
                end
                gClosedWindows[m.name] = true
            end
        end
        if gClosedWindows[name] then
            gClosedWindows[name] = nil
            return
        end
    end
end

function DoModal(file)
    local name = PushModal(file)
    ReadFile(file)
    DoFitToChildren()
    WaitForCloseMessage(name)
    local value = gReturnValue
    gReturnValue = nil
    return value
end

function DoMainWindow(file)
    PushModal(file)
    local depth = GetWindowDepth()
    ReadFile(file)
    DoFitToChildren()
    repeat
        gLastMessage = WaitForMessage()
    until GetWindowDepth() < depth
end

function ModalReturn(v)
    gReturnValue = v
end

-- Runs the function on the main state, outside the dialog coroutine: the
-- coroutine hands it over in "gDeferredCommand" and yields, and the engine
-- resumes it with the function's result. Called outside any coroutine, the
-- function simply runs.
local function OnMainState(f)
    if coroutine.running() == nil then
        return f()
    end
    gDeferredCommand = f
    return Yield()
end

function StartMovie(movie, translate, allowInput)
    DebugOut("StartMovie: Movie:" .. tostring(movie) .. " Translate:" .. tostring(translate) ..
             "  AllowInput:" .. tostring(allowInput))
    local r = OnMainState(function() return _StartMovie(movie, translate, allowInput) end)
    DebugOut("StartMovie xResult = " .. tostring(r))
    return r
end

function IsMoviePlaying()
    return OnMainState(function() return _IsMoviePlaying() end)
end

function SetMovieVariable(name, value)
    return OnMainState(function() return _SetMovieVariable(name, value) end)
end

function GetMovieVariable(name, default)
    return OnMainState(function() return _GetMovieVariable(name, default) end)
end

function DisplaySplash(movie, image, timeout)
    local name = PushModal("DisplaySplash")
    local translate = GetTag(gCurrentDefaultStyle, "translate") or false
    local allowInput = GetTag(gCurrentDefaultStyle, "allowInput") or false
    local disableAbort = GetTag(gCurrentDefaultStyle, "disableAbort") or false
    inMovie = StartMovie(movie, translate, allowInput)
    local stop = GetTimer() + (timeout or 0)
    if not inMovie then
        local overlay = GetTag(gCurrentDefaultStyle, "splashoverlay") or Group({})
        if not image then
            -- Nothing to show: the empty splash window must not stay on top
            -- and take all input.
            PopModal(name)
            return
        end
        MakeDialog({ Bitmap { name = "splashimage", image = image, autoscale = true, overlay } })
        UpdateWindow()
        Pause(50)
        UpdateWindow()
        Pause(50)
    end
    if inMovie or ImageLoaded("splashimage") then
        while true do
            local m = WaitForMessage(1)
            if not inMovie and GetTimer() > stop then
                DebugOut("timeout!")
                break
            end
            if m ~= nil then
                if m.type == kCloseWindow then
                    DebugOut("message == kCloseWindow")
                    break
                elseif m.type == kModalClosed and m.name == name then
                    DebugOut("message == kModalClosed")
                    break
                elseif m.type == kModalClosed then
                    gClosedWindows[m.name] = true
                elseif not disableAbort and m.type == kPressAnyKey then
                    break
                end
            end
            if inMovie and not IsMoviePlaying() then
                break
            end
        end
    end
    if inMovie then
        StopMovie()
    end
    PopModal(name)
end

-- Lets the messages that are waiting go; commands that arrive meanwhile
-- still run, and queued commands stay queued.
function FlushMessages()
    while true do
        local m, command = HandleGetMessage(1)
        if command then
            gYieldResult = command()
        elseif m == nil then
            break
        end
    end
    gMessageQueue = {}
end

-- The heart of every dialog: waits in the window coroutine for the next
-- message (nil after the time-out, or at the next frame without one), and
-- runs the commands that come meanwhile. Both queues are read first in,
-- first out.
function WaitForMessage(timeout, skipQueue)
    while true do
        if not skipQueue and table.getn(gMessageQueue) > 0 then
            message = table.remove(gMessageQueue, 1)
            return message
        end
        local m, command = HandleGetMessage(timeout)
        if command then
            gYieldResult = command()
        elseif table.getn(gCommandQueue) > 0 then
            local queued = table.remove(gCommandQueue, 1)
            gYieldResult = queued()
            if m ~= nil then
                table.insert(gMessageQueue, m)
            end
        else
            return m
        end
    end
end

function Yield(...)
    return coroutine.yield(...)
end

function ReadFile(f)
    return dofile(f)
end

function CloseWindow(v)
    PostMessage(CreateCloseMessage())
    if v ~= nil then
        ModalReturn(v)
    end
end

function CustomCreator(t)
end

function GetString(key, a1, a2, a3, a4, a5)
    local function text(v)
        if v == nil or v == false then
            return ""
        end
        return tostring(v)
    end
    return _GetString(key, text(a1), text(a2), text(a3), text(a4), text(a5))
end

function SetBitmap(name, image, scale)
    _SetBitmap(name, image, scale or 1)
end

function PopModal(name)
    DoPopModal(name)
end

function SwapToModal(file)
    ClearModalChildren()
    ReadFile(file)
    DoFitToChildren()
end

function DisplayDialog(t)
    local file = t[1]
    if file == nil or file == false or file == "" then
        DebugOut("DisplayDialog called with empty script; aborting")
        return
    end
    -- A missing script would leave its empty modal window on top,
    -- waiting for a close that never comes, and every window below dead.
    if FileExists and not FileExists(file) then
        DebugOut("DisplayDialog: the window script " .. file .. " is missing; the dialog is not shown")
        return
    end
    local name = PushModal(file)
    gDialogTable = t
    ReadFile(file)
    WaitForCloseMessage(name)
    local value = gReturnValue
    gReturnValue = nil
    return value
end

function SelectLayer(n)
    return function() DoSelectLayer(n) end
end

function Group(t)
    return function() MakeDialog(t) end
end

function FitToChildren()
    return function() DoFitToChildren() end
end

function Pause(ms, anyKey)
    local stop = GetTimer() + ms
    while GetTimer() < stop do
        local m = WaitForMessage(stop - GetTimer(), true)
        if m ~= nil then
            if anyKey and m.type == kPressAnyKey then
                return
            end
            table.insert(gMessageQueue, m)
        end
    end
end

function SetState(key, value)
    if value == true then
        value = 1
    elseif value == false then
        value = 0
    end
    _SetState(tostring(key), tostring(value))
end

function RegisterHotkey(key, command)
    if key and command then
        _RegisterHotkey(key, command)
    end
end

function GetClosure(f, ...)
    local arguments = {...}
    return function()
        return f(toparams(arguments))
    end
end

-- A missing group name is the empty one.
local function GroupName(b)
    if b == nil or b == false then
        return ""
    end
    return b
end

function Load(a, b)
    _Load(a, GroupName(b))
end

function Unload(a, b)
    _Unload(a, GroupName(b))
end

function DelayedUnload(a, b)
    table.insert(delayedUnloads, { a, b })
end

function Flush()
    local entries = delayedUnloads
    delayedUnloads = {}
    for i = 1, table.getn(entries) do
        Unload(entries[i][1], entries[i][2])
    end
end

-- A development console, when the game has one and the setting asks for it.
if RegisterScript and tonumber(GetConfig("globalluaconsole", "")) == 1 then
    RegisterScript()
end

function Gosub(timeline, frame)
    table.insert(thisAnim.stack, thisAnim.current)
    thisAnim.switchtotimeline = timeline
    if frame then
        thisAnim.jumpto = frame
    end
end

function Returnsub()
    local n = table.getn(thisAnim.stack)
    local e = thisAnim.stack[n]
    if e == nil then
        _ALERT("Error! Animation stack empty, but Returnsub() was called!")
        return
    end
    table.remove(thisAnim.stack, n)
    thisAnim.switchtotimeline = e.a
    thisAnim.jumpto = e.kf + 1
end

function GotoFrame(f)
    thisAnim.jumpto = f
end

function GotoTimeline(t, f)
    thisAnim.timeline = t
    if f then
        thisAnim.jumpto = f
    end
end

-- Hooks that a game may replace.
function FB_SetState() end
function FB_GetScreenWidth() return 0 end
function FB_GetScreenHeight() return 0 end
function FB_GetTopModalWindow() return "" end
function IsModalWindowOpen() return false end
function GetModalWindowTime() return 0 end
function Facebook_PostNewsStream() end
function Facebook_PostPhoto() end
function Facebook_FriendList() end
function FBPauseAudio() end
function Facebook_TriggerMedalPopup() end
function Facebook_StartLogin() end
function Facebook_UpdateLogin() end
function Facebook_StopLogin() end
function Facebook_StartLogout() end
function Facebook_UpdateLogout() end
function Facebook_StopLogout() end
function Facebook_IsLoggedIn() end
function Facebook_IsVersionTwo() return false end
function Facebook_SaveCurrentUser() end
function Facebook_LogoutCurrentUser() end
function Facebook_RemoveRequest() end
function SetGlobalIntPreference() end
function GetGlobalIntPreference() return 0 end
function CommitQueuedSaves() end
