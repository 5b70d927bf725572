#pragma once

// A WebSocketClient double: records the request it was made for, every frame written and the
// close (kept in the factory's log past the client itself), and delivers the events a test
// tells it to, on the calling thread.

#include "Platform/WebSocketClient.h"

#include <memory>
#include <mutex>
#include <vector>

class RecordingWebSocketClient final : public WebSocketClient {
public:
    struct Frame {
        bool binary = true;
        QByteArray data; // the text of a text frame as UTF-8

        bool operator==(const Frame&) const = default;
    };

    // What one client was asked.
    struct Record {
        WebSocketRequest request;
        std::vector<Frame> frames;
        int connectCalls = 0;
        bool closed = false;
    };

    struct Log {
        mutable std::mutex mutex;
        std::vector<std::shared_ptr<Record>> records;
        std::vector<RecordingWebSocketClient*> live; // null once destroyed

        std::size_t count() const {
            std::lock_guard lock(mutex);
            return records.size();
        }
        Record record(std::size_t index) const {
            std::lock_guard lock(mutex);
            return *records.at(index);
        }
        RecordingWebSocketClient* client(std::size_t index) const {
            std::lock_guard lock(mutex);
            return index < live.size() ? live[index] : nullptr;
        }
    };

    RecordingWebSocketClient(std::shared_ptr<Log> log, std::shared_ptr<Record> record, std::size_t index)
        : log_(std::move(log)), record_(std::move(record)), index_(index) {}
    ~RecordingWebSocketClient() override {
        std::lock_guard lock(log_->mutex);
        log_->live[index_] = nullptr;
    }

    // Makes recording clients and notes each one in `log`.
    static WebSocketClientFactory factory(const std::shared_ptr<Log>& log) {
        return [log](const WebSocketRequest& request) -> std::unique_ptr<WebSocketClient> {
            std::lock_guard lock(log->mutex);
            auto record = std::make_shared<Record>();
            record->request = request;
            auto client = std::make_unique<RecordingWebSocketClient>(log, record, log->records.size());
            log->records.push_back(record);
            log->live.push_back(client.get());
            return client;
        };
    }

    void setEventHandler(EventHandler handler) override {
        std::lock_guard lock(log_->mutex);
        handler_ = std::move(handler);
    }
    void connect() override {
        std::lock_guard lock(log_->mutex);
        record_->connectCalls++;
    }
    void writeBinary(const QByteArray& frame) override {
        std::lock_guard lock(log_->mutex);
        record_->frames.push_back({true, frame});
    }
    void writeText(const QString& frame) override {
        std::lock_guard lock(log_->mutex);
        record_->frames.push_back({false, frame.toUtf8()});
    }
    void close() override {
        std::lock_guard lock(log_->mutex);
        record_->closed = true;
        handler_ = nullptr;
    }

    // Delivers an event as the connection would.
    void deliver(const WebSocketEvent& event) {
        EventHandler handler;
        {
            std::lock_guard lock(log_->mutex);
            handler = handler_;
        }
        if (handler) {
            handler(event, this);
        }
    }

private:
    std::shared_ptr<Log> log_;
    std::shared_ptr<Record> record_;
    std::size_t index_;
    EventHandler handler_;
};
