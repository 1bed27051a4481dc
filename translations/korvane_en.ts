<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AboutDialog</name>
    <message>
        <source>© Проект Korvane, 2002</source>
        <translation>© Korvane Project, 2002</translation>
    </message>
    <message>
        <source>Будем благодарны всем замечаниям и дополнениям</source>
        <translation>We are grateful for every comment and addition</translation>
    </message>
    <message>
        <source>Носите справочник с собой! (продается в газетных киосках)</source>
        <translation>Carry the guide with you! (sold at newsstands)</translation>
    </message>
    <message>
        <source>Сеть маршрутов меняется, и база со временем стареет. Обновления базы выходят с новыми версиями Korvane.</source>
        <translation>The route network changes, and the database ages. Its updates come with new versions of Korvane.</translation>
    </message>
    <message>
        <source>Разработчики:</source>
        <translation>Developers:</translation>
    </message>
    <message>
        <source>Команда Korvane</source>
        <translation>The Korvane team</translation>
    </message>
    <message>
        <source>и друзья проекта</source>
        <translation>and its friends</translation>
    </message>
    <message>
        <source>Версия %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Korvane: справка</source>
        <translation>Korvane Help</translation>
    </message>
    <message>
        <source>Содержание</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Вперёд</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Korvane: справка — %1</source>
        <translation>Korvane Help — %1</translation>
    </message>
</context>
<context>
    <name>InterfaceLanguage</name>
    <message>
        <source>ru</source>
        <comment>the code of the language of this translation</comment>
        <translation>en</translation>
    </message>
</context>
<context>
    <name>MapWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Открыть город…</source>
        <translation>Open City…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Маршруты</source>
        <translation>Routes</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Крупнее</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>Мельче</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>Обычный масштаб</source>
        <translation>Normal Size</translation>
    </message>
    <message>
        <source>Найти место…</source>
        <translation>Find a Place…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Korvane Help</translation>
    </message>
    <message>
        <source>&amp;About ...</source>
        <translation>&amp;About Korvane</translation>
    </message>
    <message>
        <source>Мар­шру­тов не най­де­но — уве­личь­те «По­рог за­хва­та» в Па­ра­мет­рах</source>
        <translation>No routes found — in­crease the “Cap­ture thresh­old” in Pa­ram­e­ters</translation>
    </message>
    <message>
        <source>Ря­дом нет мар­шру­тов — уве­личь­те «Ра­ди­ус зо­ны за­хва­та» в Па­ра­мет­рах</source>
        <translation>No routes near­by — in­crease the “Cap­ture zone ra­dius” in Pa­ram­e­ters</translation>
    </message>
    <message>
        <source>По­иск пе­ре­са­док пре­рван: он за­нял слиш­ком мно­го вре­ме­ни</source>
        <translation>The search for chang­es was cut short: it took too long</translation>
    </message>
    <message>
        <source>Мар­шру­тов нет: файл Bus.tx2 пуст или не про­чи­тан</source>
        <translation>No routes: the file Bus.tx2 is emp­ty or could not be read</translation>
    </message>
    <message>
        <source>В папке «%1» нет карты города (файла ff1.dat). Город не открыт.</source>
        <translation>The folder “%1” holds no city map (the file ff1.dat). The city was not opened.</translation>
    </message>
    <message>
        <source>Карта «%1» не открывается: %2. Город не открыт.</source>
        <translation>The map “%1” cannot be opened: %2. The city was not opened.</translation>
    </message>
    <message>
        <source>Открыть город</source>
        <translation>Open City</translation>
    </message>
</context>
<context>
    <name>ParametersDialog</name>
    <message>
        <source>«Эффективность захвата маршрута» (K1)</source>
        <translation>“Route capture efficiency” (K1)</translation>
    </message>
    <message>
        <source>«Порог захвата маршрута» (K2)</source>
        <translation>“Route capture threshold” (K2)</translation>
    </message>
    <message>
        <source>«Радиус зоны захвата маршрутов» (K3)</source>
        <translation>“Route capture zone radius” (K3)</translation>
    </message>
    <message>
        <source>«Скорость» (skor)</source>
        <translation>“Speed” (skor)</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Скорость - отношение скорости маршрутки к скорости пешей ходьбы,  вместе с верхним параметром влияет на количество показываемых маршрутов</source>
        <translation>Speed - the minibus’s speed over walking speed; with the parameter above, it decides how many routes are shown</translation>
    </message>
    <message>
        <source>RESET</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Эффективность захвата маршрута (по времени в пути)</source>
        <translation>Route capture efficiency (by travel time)</translation>
    </message>
    <message>
        <source>Порог захвата маршрута (по MAX длине пешей ходьбы)</source>
        <translation>Route capture threshold (by MAX walking distance)</translation>
    </message>
    <message>
        <source>Радиус зоны захвата маршрутов (для правой кнопки)</source>
        <translation>Route capture zone radius (for the right button)</translation>
    </message>
    <message>
        <source>%1: нужно целое число от %2 до %3.</source>
        <translation>%1 must be a whole number from %2 to %3.</translation>
    </message>
    <message>
        <source>Параметры действуют до выхода из программы, но в файл настроек не записаны.</source>
        <translation>The parameters are in force until you exit the program, but they were not written to the settings file.</translation>
    </message>
</context>
<context>
    <name>PlaceFinder</name>
    <message>
        <source>В этом городе нет списка мест (places.csv)</source>
        <translation>This city has no list of places (places.csv)</translation>
    </message>
    <message>
        <source>Найти место: название или его часть</source>
        <translation>Find a place: its name or part of it</translation>
    </message>
    <message>
        <source>Мест с таким названием нет</source>
        <translation>No place has that name</translation>
    </message>
</context>
<context>
    <name>PrintMap</name>
    <message>
        <source>ОШИБКА ИНИЦИАЛИЗАЦИИ</source>
        <translation>INITIALIZATION ERROR</translation>
    </message>
    <message>
        <source>Принтер устанавливают и выбирают принтером по умолчанию в настройках печати системы или на странице CUPS http://localhost:631/ (там же видно, работает ли очередь); из терминала: lpoptions -d ИМЯ_ОЧЕРЕДИ.</source>
        <translation>A printer is set up and made the default printer in the system’s print settings or on the CUPS page http://localhost:631/ (which also shows whether the queue is working); from a terminal: lpoptions -d QUEUE_NAME.</translation>
    </message>
    <message>
        <source>Принтер по умолчанию не выбран.</source>
        <translation>No default printer is chosen.</translation>
    </message>
    <message>
        <source>Номера маршрутов соединяющих указанные точки</source>
        <translation>Numbers of the routes that connect the points chosen</translation>
    </message>
    <message>
        <source>Korvane — справочник маршрутов городских маршрутных такси</source>
        <translation>Korvane — a guide to the city’s minibus routes</translation>
    </message>
    <message>
        <source>Не удалось открыть очередь печати «%1», принтер по умолчанию.
</source>
        <translation>Could not open the print queue “%1”, the default printer.
</translation>
    </message>
    <message>
        <source>Очередь печати «%1» не приняла задание.
</source>
        <translation>The print queue “%1” did not accept the job.
</translation>
    </message>
    <message>
        <source>Ошибка перерисовки</source>
        <translation>Redraw error</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>RouteFileNotice</name>
    <message>
        <source>файла нет</source>
        <translation>there is no such file</translation>
    </message>
    <message>
        <source>это папка, а не обычный файл</source>
        <translation>it is a folder, not a regular file</translation>
    </message>
    <message>
        <source>это канал (FIFO), а не обычный файл</source>
        <translation>it is a pipe (FIFO), not a regular file</translation>
    </message>
    <message>
        <source>это устройство, а не обычный файл</source>
        <translation>it is a device, not a regular file</translation>
    </message>
    <message>
        <source>это сокет, а не обычный файл</source>
        <translation>it is a socket, not a regular file</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>нет права его читать</source>
        <translation>there is no permission to read it</translation>
    </message>
    <message>
        <source>ошибка чтения: %1</source>
        <translation>read error: %1</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл маршрутов «%1» в папке «%2»: %3.
Программа работает без маршрутов: поиск не найдёт ни одного.</source>
        <translation>Could not read the route file “%1” in the folder “%2”: %3.
Korvane runs without routes: no search will find any.</translation>
    </message>
</context>
<context>
    <name>SplashDialog</name>
    <message>
        <source>Base Version: ноябрь 2002</source>
        <translation>Base Version: Nov 2002</translation>
    </message>
</context>
<context>
    <name>TripToolTip</name>
    <message>
        <source>%1 м</source>
        <translation>%1 m</translation>
    </message>
    <message>
        <source>%1 пикс.</source>
        <translation>%1 px</translation>
    </message>
    <message>
        <source>садитесь у «%1»</source>
        <translation>get on at “%1”</translation>
    </message>
    <message>
        <source>выходите у «%1»</source>
        <translation>get off at “%1”</translation>
    </message>
    <message>
        <source>время в пути: %1</source>
        <translation>travel time: %1</translation>
    </message>
    <message>
        <source>≈ %1 мин</source>
        <translation>≈ %1 min</translation>
    </message>
    <message>
        <source>туда</source>
        <translation>outbound</translation>
    </message>
    <message>
        <source>обратно</source>
        <translation>inbound</translation>
    </message>
    <message>
        <source>вариант %1</source>
        <translation>variant %1</translation>
    </message>
    <message>
        <source>Маршрут %1</source>
        <translation>Route %1</translation>
    </message>
    <message>
        <source>пешком до посадки: %1</source>
        <translation>walk to the route: %1</translation>
    </message>
    <message>
        <source>в маршрутке: %1</source>
        <translation>on the minibus: %1</translation>
    </message>
    <message>
        <source>пешком от высадки: %1</source>
        <translation>walk from the route: %1</translation>
    </message>
    <message>
        <source>оценка: %1</source>
        <translation>score: %1</translation>
    </message>
    <message>
        <source>пересадка на маршрут %1</source>
        <translation>change to route %1</translation>
    </message>
    <message>
        <source>пешком на пересадке: %1</source>
        <translation>walk at the change: %1</translation>
    </message>
    <message>
        <source>штраф за пересадку: %1</source>
        <translation>change penalty: %1</translation>
    </message>
</context>
</TS>
