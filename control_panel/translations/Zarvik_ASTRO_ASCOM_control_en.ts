<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>TNumberEdit</name>
    <message>
        <source>Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !</source>
        <translation>Incorrect entry (characters A-Z or a-z are not allowed)!</translation>
    </message>
    <message>
        <source> n&apos;est pas une valeur entière valide !</source>
        <translation> is not a valid integer value!</translation>
    </message>
    <message>
        <source> n&apos;est pas une valeur réelle valide !</source>
        <translation> is not a valid real value!</translation>
    </message>
    <message>
        <source>Nombre trop grand par rapport à la valeur maximale autorisée : </source>
        <translation>Number too large for the maximum allowed value: </translation>
    </message>
    <message>
        <source>Nombre trop petit par rapport à la valeur minimale autorisée : </source>
        <translation>Number too small for the minimum allowed value: </translation>
    </message>
</context>
<context>
    <name>Tgraphex</name>
    <message>
        <source>Index (#) en dehors de l&apos;intervalle, max= </source>
        <translation>Index (#) out of bounds, max= </translation>
    </message>
    <message>
        <source>Ces données n&apos;existent pas : </source>
        <translation>This data does not exist: </translation>
    </message>
</context>
<context>
    <name>zarvik::TDialogMessageFront</name>
    <message>
        <source>Monture Morvane : avertissement</source>
        <translation>Morvane mount: warning</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Oui</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormExcept</name>
    <message>
        <source>Une erreur non gérée s&apos;est produite....</source>
        <translation>An unhandled error occurred....</translation>
    </message>
    <message>
        <source>Copier le contenu</source>
        <translation>Copy the content</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormLogEvents</name>
    <message>
        <source>Monitoring des événements</source>
        <translation>Event monitoring</translation>
    </message>
    <message>
        <source>Cacher</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Effacer</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Arrêt écriture log</source>
        <translation>Stop log display</translation>
    </message>
    <message>
        <source>Fichiers</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Tri du log</source>
        <translation>Log filter</translation>
    </message>
    <message>
        <source>Tout</source>
        <translation>All</translation>
    </message>
    <message>
        <source>ASCOM seulement</source>
        <translation>ASCOM only</translation>
    </message>
    <message>
        <source>Erreurs seulement</source>
        <translation>Errors only</translation>
    </message>
    <message>
        <source>Erreur+avertissements seulement</source>
        <translation>Errors+warnings only</translation>
    </message>
    <message>
        <source>1 (basique)</source>
        <translation>1 (basic)</translation>
    </message>
    <message>
        <source>4 (avancé)</source>
        <translation>4 (advanced)</translation>
    </message>
    <message>
        <source>Niveau de log</source>
        <translation>Log level</translation>
    </message>
    <message>
        <source>Plus &gt;&gt;</source>
        <translation>More &gt;&gt;</translation>
    </message>
    <message>
        <source>Chercher</source>
        <translation>Search</translation>
    </message>
</context>
<context>
    <name>zarvik::TMainForm</name>
    <message>
        <source>Acces réservé</source>
        <translation>Restricted access</translation>
    </message>
    <message>
        <source>Entrer le mot de passe</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>Zarvik ASTRO - Panneau de contrôle</source>
        <translation>Zarvik ASTRO - Control panel</translation>
    </message>
    <message>
        <source>Axe n°1</source>
        <translation>Axis #1</translation>
    </message>
    <message>
        <source>Axe n°2</source>
        <translation>Axis #2</translation>
    </message>
    <message>
        <source>Déconnecté</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Plus d&apos;information sur cet axe</source>
        <translation>More information on this axis</translation>
    </message>
    <message>
        <source>Etat système :</source>
        <translation>System state:</translation>
    </message>
    <message>
        <source>Graphique position telescope</source>
        <translation>Telescope position graph</translation>
    </message>
    <message>
        <source>Alpha :</source>
        <translation>Alpha:</translation>
    </message>
    <message>
        <source>Delta :</source>
        <translation>Delta:</translation>
    </message>
    <message>
        <source>Equinoxe 2000</source>
        <translation>Equinox 2000</translation>
    </message>
    <message>
        <source>Temps sidéral :</source>
        <translation>Sidereal time:</translation>
    </message>
    <message>
        <source>Angle horaire :</source>
        <translation>Hour angle:</translation>
    </message>
    <message>
        <source>Azimut :</source>
        <translation>Azimuth:</translation>
    </message>
    <message>
        <source>Hauteur :</source>
        <translation>Elevation:</translation>
    </message>
    <message>
        <source>Erreur Alpha :</source>
        <translation>Alpha error:</translation>
    </message>
    <message>
        <source>Erreur Delta :</source>
        <translation>Delta error:</translation>
    </message>
    <message>
        <source>Erreur Az :</source>
        <translation>Az error:</translation>
    </message>
    <message>
        <source>Erreur Hauteur :</source>
        <translation>Elevation error:</translation>
    </message>
    <message>
        <source>Erreur axes :</source>
        <translation>Axes error:</translation>
    </message>
    <message>
        <source>Erreur totale :</source>
        <translation>Total error:</translation>
    </message>
    <message>
        <source>Vitesse axe 1 :</source>
        <translation>Axis 1 speed:</translation>
    </message>
    <message>
        <source>Vitesse axe 2 :</source>
        <translation>Axis 2 speed:</translation>
    </message>
    <message>
        <source>Puissance axe 1 :</source>
        <translation>Axis 1 power:</translation>
    </message>
    <message>
        <source>Puissance axe 2 :</source>
        <translation>Axis 2 power:</translation>
    </message>
    <message>
        <source>* Off 1</source>
        <translation>* Off 1</translation>
    </message>
    <message>
        <source>* Off 2</source>
        <translation>* Off 2</translation>
    </message>
    <message>
        <source>Ret. Mer.</source>
        <translation>Mer. flip</translation>
    </message>
    <message>
        <source>Provoque un retournement immediat de méridien de la monture</source>
        <translation>Flips the mount across the meridian at once</translation>
    </message>
    <message>
        <source>Coordonnées de pointage </source>
        <translation>Pointing coordinates </translation>
    </message>
    <message>
        <source>Cliquer pour changer de système de coordonnées</source>
        <translation>Click to change the coordinate system</translation>
    </message>
    <message>
        <source>Eq 2000.0</source>
        <translation>Eq 2000.0</translation>
    </message>
    <message>
        <source>Apparent</source>
        <translation>Apparent</translation>
    </message>
    <message>
        <source>ALLER!</source>
        <translation>GO!</translation>
    </message>
    <message>
        <source>Recupère les coordonnées du presse papier</source>
        <translation>Takes the coordinates from the clipboard</translation>
    </message>
    <message>
        <source>Recupère les coordonnées du zenith</source>
        <translation>Takes the coordinates of the zenith</translation>
    </message>
    <message>
        <source>STOPPER LE POINTAGE</source>
        <translation>STOP THE SLEW</translation>
    </message>
    <message>
        <source>Vitesse : ?</source>
        <translation>Speed: ?</translation>
    </message>
    <message>
        <source>Arrêt suivi sidéral</source>
        <translation>Stop sidereal tracking</translation>
    </message>
    <message>
        <source>Calibrer sur une position</source>
        <translation>Calibrate on a position</translation>
    </message>
    <message>
        <source>Cal.</source>
        <translation>Cal.</translation>
    </message>
    <message>
        <source>Fourni en lecture les dernieres coordonnées de calibration</source>
        <translation>Shows the last calibration coordinates</translation>
    </message>
    <message>
        <source>Suivi de satellites </source>
        <translation>Satellite tracking </translation>
    </message>
    <message>
        <source>Active la monture en mode de suivi de satellites</source>
        <translation>Puts the mount in satellite tracking mode</translation>
    </message>
    <message>
        <source>* TP 1</source>
        <translation>* TP 1</translation>
    </message>
    <message>
        <source>* TP 2</source>
        <translation>* TP 2</translation>
    </message>
    <message>
        <source>Parking (Coord. apparentes)</source>
        <translation>Parking (apparent coord.)</translation>
    </message>
    <message>
        <source>Angle hor.</source>
        <translation>Hour angle</translation>
    </message>
    <message>
        <source>Declinaison</source>
        <translation>Declination</translation>
    </message>
    <message>
        <source>Cliquer ici pour changer le signe</source>
        <translation>Click here to change the sign</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>Parker monture</source>
        <translation>Park mount</translation>
    </message>
    <message>
        <source>Vecteur vitesse différentielle</source>
        <translation>Differential rate vector</translation>
    </message>
    <message>
        <source>Prédéfini</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Vitesse lunaire</source>
        <translation>Lunar rate</translation>
    </message>
    <message>
        <source>Vitesse solaire</source>
        <translation>Solar rate</translation>
    </message>
    <message>
        <source>Vitesse utilisateur</source>
        <translation>User rate</translation>
    </message>
    <message>
        <source>Vitesse comète/astéroïde</source>
        <translation>Comet/asteroid rate</translation>
    </message>
    <message>
        <source>Vitesse différentielle (arcsec/h)</source>
        <translation>Differential rate (arcsec/h)</translation>
    </message>
    <message>
        <source> Direction ALPHA</source>
        <translation> ALPHA direction</translation>
    </message>
    <message>
        <source> Direction DELTA</source>
        <translation> DELTA direction</translation>
    </message>
    <message>
        <source>Par rapport à la vitesse sidérale</source>
        <translation>Relative to the sidereal rate</translation>
    </message>
    <message>
        <source>RA/DEC</source>
        <translation>RA/DEC</translation>
    </message>
    <message>
        <source>Speed/P.A</source>
        <translation>Speed/P.A</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Configuration Monture</source>
        <translation>Mount configuration</translation>
    </message>
    <message>
        <source>Mode de démarrage de la monture</source>
        <translation>Mount start-up mode</translation>
    </message>
    <message>
        <source>Configuration Modèle de pointage</source>
        <translation>Pointing model configuration</translation>
    </message>
    <message>
        <source>Changer adresses IP contrôleur</source>
        <translation>Change controller IP addresses</translation>
    </message>
    <message>
        <source>Connecter!</source>
        <translation>Connect!</translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Montrer suivi des évenements...</source>
        <translation>Show event monitoring...</translation>
    </message>
    <message>
        <source>Détecter joystick</source>
        <translation>Detect joystick</translation>
    </message>
    <message>
        <source>Modèle de pointage/vitesse...</source>
        <translation>Pointing/rate model...</translation>
    </message>
    <message>
        <source>Style d&apos;interface...</source>
        <translation>Interface style...</translation>
    </message>
    <message>
        <source>Pointages aléatoires...</source>
        <translation>Random pointings...</translation>
    </message>
    <message>
        <source>Positionnement absolu...</source>
        <translation>Absolute positioning...</translation>
    </message>
    <message>
        <source>Table des paramètres (lecture seule)</source>
        <translation>Parameter table (read only)</translation>
    </message>
    <message>
        <source>Ingénierie</source>
        <translation>Engineering</translation>
    </message>
    <message>
        <source>Commutation</source>
        <translation>Commutation</translation>
    </message>
    <message>
        <source>A propos</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>Azimut</source>
        <translation>Azimuth</translation>
    </message>
    <message>
        <source>Hauteur</source>
        <translation>Elevation</translation>
    </message>
    <message>
        <source>M</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Vitesse : %1 &apos;&apos;/sec</source>
        <translation>Speed: %1 &apos;&apos;/sec</translation>
    </message>
    <message>
        <source>Vitesse : %1 &apos;/sec</source>
        <translation>Speed: %1 &apos;/sec</translation>
    </message>
    <message>
        <source>Vitesse : %1 °/sec</source>
        <translation>Speed: %1 °/sec</translation>
    </message>
    <message>
        <source>Mot de passe invalide !</source>
        <translation>Invalid password!</translation>
    </message>
    <message>
        <source>Réglages non enregistrés : %1</source>
        <translation>Settings not saved: %1</translation>
    </message>
    <message>
        <source>Les réglages ne peuvent pas être enregistrés, ils seront perdus à la fermeture : %1</source>
        <translation>The settings cannot be saved, they will be lost when the program ends: %1</translation>
    </message>
    <message>
        <source>Le télescope est en parking ou en déplacement, SVP, attendez la fin de ces mouvements avant de vous déconnecter !</source>
        <translation>The telescope is parking or moving, please wait for the end of these moves before disconnecting!</translation>
    </message>
    <message>
        <source>Connexion en cours</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>La monture n&apos;a pas répondu au démarrage de la connexion !</source>
        <translation>The mount did not answer when the connection started!</translation>
    </message>
    <message>
        <source>La connexion a été fermée pendant le démarrage !</source>
        <translation>The connection was closed during the start-up!</translation>
    </message>
    <message>
        <source>Le démarrage de la monture n&apos;a pas abouti dans le temps imparti !</source>
        <translation>The mount did not finish its start-up in the allowed time!</translation>
    </message>
    <message>
        <source>Suivi sidéral</source>
        <translation>Sidereal tracking</translation>
    </message>
    <message>
        <source>Stop sidéral</source>
        <translation>Stop sidereal</translation>
    </message>
    <message>
        <source>Voulez vous vraiment vous deconnecter ? Attention, le telescope n&apos;est pas parqué et va continuer à se déplacer en vitesse sidérale !</source>
        <translation>Do you really want to disconnect? Warning, the telescope is not parked and will keep moving at the sidereal rate!</translation>
    </message>
    <message>
        <source>La sortie de ce programme lors des opérations de pointage n&apos;est pas autorisé !</source>
        <translation>Leaving this program during pointing operations is not allowed!</translation>
    </message>
    <message>
        <source>Une connection ASCOM est active par %1 client(s), Il n&apos;est trés conseillé de fermer cette application ! Continuer ?</source>
        <translation>An ASCOM connection is active with %1 client(s), closing this application is strongly discouraged! Continue?</translation>
    </message>
    <message>
        <source>Ceci va stopper le suivi sidéral, continuer ?</source>
        <translation>This will stop sidereal tracking, continue?</translation>
    </message>
    <message>
        <source>SVP : Parquez / ou stopper le suivi sidéral de la monture avant de quitter !</source>
        <translation>Please park the mount or stop sidereal tracking before quitting!</translation>
    </message>
    <message>
        <source>Connecté</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Déconnecter</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Connecter</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Nbre de client(s) connecté : %1</source>
        <translation>Connected client(s): %1</translation>
    </message>
    <message>
        <source>En cours de connexion...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>En cours de suivi sidéral</source>
        <translation>Sidereal tracking</translation>
    </message>
    <message>
        <source>Pulseguide en cours...</source>
        <translation>Pulse guiding...</translation>
    </message>
    <message>
        <source>Stoppé</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>En cours de parking...</source>
        <translation>Parking...</translation>
    </message>
    <message>
        <source>Parké, attente de dépark</source>
        <translation>Parked, waiting for unpark</translation>
    </message>
    <message>
        <source>Pointage vers...</source>
        <translation>Slewing to...</translation>
    </message>
    <message>
        <source>En cours de calibration absolue</source>
        <translation>Absolute calibration</translation>
    </message>
    <message>
        <source>Pointage terminé...</source>
        <translation>Slew completed...</translation>
    </message>
    <message>
        <source>Erreur de connexion !</source>
        <translation>Connection error!</translation>
    </message>
    <message>
        <source>Calibration Home terminée...</source>
        <translation>Home calibration completed...</translation>
    </message>
    <message>
        <source>&quot;Homed&quot;...</source>
        <translation>&quot;Homed&quot;...</translation>
    </message>
    <message>
        <source>En cours de recherche (homing)</source>
        <translation>Searching (homing)</translation>
    </message>
    <message>
        <source>Limites de positions atteintes !</source>
        <translation>Position limits reached!</translation>
    </message>
    <message>
        <source>Recentrage raquette</source>
        <translation>Hand pad centring</translation>
    </message>
    <message>
        <source>Pointage de préparation sur satellite...</source>
        <translation>Slewing to the satellite pass start...</translation>
    </message>
    <message>
        <source>Attente du passage visible du satellite...</source>
        <translation>Waiting for the visible satellite pass...</translation>
    </message>
    <message>
        <source>Suivi de satellite en cours</source>
        <translation>Satellite tracking</translation>
    </message>
    <message>
        <source>Etat inconnu !</source>
        <translation>Unknown state!</translation>
    </message>
    <message>
        <source>Etat Inconnu !</source>
        <translation>Unknown State!</translation>
    </message>
    <message>
        <source>Initialisation</source>
        <translation>Initialisation</translation>
    </message>
    <message>
        <source>Axe inactif</source>
        <translation>Axis inactive</translation>
    </message>
    <message>
        <source>Axe &quot;phasing&quot;</source>
        <translation>Axis &quot;phasing&quot;</translation>
    </message>
    <message>
        <source>Axe mode &quot;suivi&quot;</source>
        <translation>Axis &quot;tracking&quot; mode</translation>
    </message>
    <message>
        <source>Axe mode &quot;pointage&quot;</source>
        <translation>Axis &quot;slewing&quot; mode</translation>
    </message>
    <message>
        <source>Axe en parking</source>
        <translation>Axis parking</translation>
    </message>
    <message>
        <source>Axe parké</source>
        <translation>Axis parked</translation>
    </message>
    <message>
        <source>Spécial</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>Axe en raquettage</source>
        <translation>Axis moved by hand pad</translation>
    </message>
    <message>
        <source>Axe mode &quot;bloqué&quot;</source>
        <translation>Axis &quot;locked&quot; mode</translation>
    </message>
    <message>
        <source>Axes en &quot;homing&quot;</source>
        <translation>Axes &quot;homing&quot;</translation>
    </message>
    <message>
        <source>Axes en calibration</source>
        <translation>Axes calibrating</translation>
    </message>
    <message>
        <source>Axes en &quot;pulse&quot; de guidage</source>
        <translation>Axes in guiding &quot;pulse&quot;</translation>
    </message>
    <message>
        <source>Axes en boucle ouverte</source>
        <translation>Axes in open loop</translation>
    </message>
    <message>
        <source>Axes en attente satellite</source>
        <translation>Axes waiting for the satellite</translation>
    </message>
    <message>
        <source>Axes en suivi de satellite</source>
        <translation>Axes tracking a satellite</translation>
    </message>
    <message>
        <source>??????</source>
        <translation>??????</translation>
    </message>
    <message>
        <source>Phasing au démarrage</source>
        <translation>Phasing at start-up</translation>
    </message>
    <message>
        <source>Dépark au démarrage</source>
        <translation>Unpark at start-up</translation>
    </message>
    <message>
        <source>Marques au démarrage</source>
        <translation>Marks at start-up</translation>
    </message>
    <message>
        <source>Reprise sur erreur au démarrage</source>
        <translation>Recovery from error at start-up</translation>
    </message>
    <message>
        <source>Reprise sur position absolue</source>
        <translation>Recovery on absolute position</translation>
    </message>
    <message>
        <source>Démarrage mode absolu</source>
        <translation>Absolute mode start-up</translation>
    </message>
    <message>
        <source>Etat de démarrage inconnu !</source>
        <translation>Unknown start-up mode!</translation>
    </message>
</context>
<context>
    <name>zarvik::TPanelAD</name>
    <message>
        <source>Alpha =</source>
        <translation>Alpha =</translation>
    </message>
    <message>
        <source>h</source>
        <translation>h</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Delta =</source>
        <translation>Delta =</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Erreur la chaine doit avoir cette forme &quot;07h37m53.610s&quot; et non : &quot;</source>
        <translation>Error: the text must look like &quot;07h37m53.610s&quot;, not: &quot;</translation>
    </message>
    <message>
        <source>Erreur la chaine doit avoir cette forme &quot;-00°33&apos;24.51&apos;&apos;&quot; et non : &quot;</source>
        <translation>Error: the text must look like &quot;-00°33&apos;24.51&apos;&apos;&quot;, not: &quot;</translation>
    </message>
</context>
<context>
    <name>zarvik::TPanelIP</name>
    <message>
        <source>Adresse IP :</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>IP addresse invalide !</source>
        <translation>Invalid IP address!</translation>
    </message>
</context>
<context>
    <name>zarvik::ZarvikApplication</name>
    <message>
        <source>Exception inconnue</source>
        <translation>Unknown exception</translation>
    </message>
</context>
</TS>
