#include "chat/ChatMessageActions.h"

#include "chat/ChatCell.h"
#include "chat/Status.h"

std::shared_ptr<ChatMessageActions> ChatMessageActions::create(Host host)
{
    return std::shared_ptr<ChatMessageActions>(new ChatMessageActions(std::move(host)));
}

ChatMessageActions::ChatMessageActions(Host host)
    : host_(std::move(host))
{
}

ChatMessageActions::~ChatMessageActions() = default;

void ChatMessageActions::screenDidAppear() { }
void ChatMessageActions::screenWillDisappear() { stopPlay(); }
void ChatMessageActions::addLongClick(const std::shared_ptr<ChatCell>&) { }
void ChatMessageActions::handleLongPress(const std::shared_ptr<ChatCell>&, platform::Point) { }
void ChatMessageActions::displayMsgMenu(const std::shared_ptr<ChatCell>&) { }
std::vector<std::string> ChatMessageActions::menuTitlesFor(const Status&) const { return {}; }
bool ChatMessageActions::canPerformAction(const std::string&) const { return false; }
void ChatMessageActions::handleCopyButtonClick() { }
void ChatMessageActions::handleFowardButtonClick() { }
void ChatMessageActions::handleDeleteButtonClick() { }
void ChatMessageActions::handleSpeakerButtonClick() { }
void ChatMessageActions::handleMicroSpeakerButtonClick() { }
void ChatMessageActions::handleTreasureButtonClick() { }
bool ChatMessageActions::fowardMsg(const std::shared_ptr<Status>&, const std::vector<std::string>&) { return true; }
void ChatMessageActions::showImageViewer(const std::shared_ptr<Status>&) { }
void ChatMessageActions::imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController&, bool) { }
void ChatMessageActions::playContent(const std::shared_ptr<Status>&) { }
void ChatMessageActions::playAudioMsg(const std::shared_ptr<Status>&) { }
void ChatMessageActions::startPlay(const std::shared_ptr<Status>&, const std::string&) { }
void ChatMessageActions::stopPlay() { }
bool ChatMessageActions::isPlaying() const { return mp3Player_ && mp3Player_->isPlaying(); }
void ChatMessageActions::audioPlayerDidFinishPlaying(platform::AudioFilePlayer&, bool) { }
void ChatMessageActions::sensorStateChange() { }
void ChatMessageActions::showListenMode() { }
void ChatMessageActions::closeListenMode() { }
std::shared_ptr<platform::View> ChatMessageActions::shownListenHint() const { return nullptr; }
std::string ChatMessageActions::localAudioPath(const Status&) { return {}; }
void ChatMessageActions::restoreBubbles() { }
void ChatMessageActions::onMenuDidHide() { }
void ChatMessageActions::clearPressed() { }
void ChatMessageActions::redraw(const std::shared_ptr<Status>&) { }
void ChatMessageActions::markPlayed(const std::shared_ptr<Status>&) { }
