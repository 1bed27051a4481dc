<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Window</name>
    <message>
        <source>Маршруты</source>
        <translation>Routes</translation>
    </message>
    <message>
        <source>Старый текст</source>
        <translation>Old text</translation>
    </message>
</context>
</TS>
